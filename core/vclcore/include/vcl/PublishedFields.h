// Published fields: the members of a form class that point at the components of its form file.
// A form class publishes them in one table; while a component owned by the form carries a
// field's name (ASCII letters without case), the field points at it, and it is cleared when the
// component leaves the form, is renamed or is destroyed:
//
//   // in the form's .cpp, fields public:
//   PUBLISH_FIELDS(TfrmMain, PUBLISHED_FIELD(btnOk), PUBLISHED_FIELD(lblTitle));
//
// A component whose class the field cannot hold is refused its name with EComponentError. A
// form sees the fields its own class and its ancestors publish. Tables are registered during
// static initialisation and never change afterwards.
#pragma once

#include <QMetaObject>
#include <deque>
#include <type_traits>

#include "vcl/Component.h"

struct TFieldEntry {
    const char* Name = nullptr;
    // Whether the field can hold `component`.
    bool (*Fits)(TComponent* component) = nullptr;
    // Points the field of `owner` (an instance of the publishing class; anything else is left
    // alone) at `component`, which fits, or clears it for null.
    void (*Assign)(TComponent* owner, TComponent* component) = nullptr;
};

template <class Form, auto Member>
TFieldEntry PublishedField(const char* name) {
    using Pointer = std::remove_cvref_t<decltype(std::declval<Form&>().*Member)>;
    using Field = std::remove_pointer_t<Pointer>;
    static_assert(std::is_pointer_v<Pointer> && std::is_base_of_v<TComponent, Field>,
                  "a published field points at a component");
    return TFieldEntry{
        name, [](TComponent* component) { return dynamic_cast<Field*>(component) != nullptr; },
        [](TComponent* owner, TComponent* component) {
            if (auto* form = dynamic_cast<Form*>(owner)) {
                form->*Member = dynamic_cast<Field*>(component);
            }
        }};
}

class TFieldTableRegistration {
public:
    TFieldTableRegistration(const QMetaObject* formClass, std::deque<TFieldEntry> fields);
};

#define VCL_FIELD_TABLE_NAME2(line) publishedFields##line
#define VCL_FIELD_TABLE_NAME(line) VCL_FIELD_TABLE_NAME2(line)
#define PUBLISH_FIELDS(Form, ...)                                        \
    static const TFieldTableRegistration VCL_FIELD_TABLE_NAME(__LINE__)( \
        &Form::staticMetaObject, [] {                                    \
            using PublishedForm = Form;                                  \
            return std::deque<TFieldEntry>{__VA_ARGS__};                 \
        }())
#define PUBLISHED_FIELD(field) PublishedField<PublishedForm, &PublishedForm::field>(#field)

// The field of that name published for the owner's class or its ancestors, or null (also for
// an owner that is no QObject).
const TFieldEntry* FindField(TComponent* owner, const QString& name);
