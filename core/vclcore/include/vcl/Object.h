// The roots of the main program's class tree: TObject (a virtual destructor and the class name)
// and TPersistent (objects that copy themselves from one another with Assign, publish their
// properties through a Qt metaobject and stream extra data through a filer).
#pragma once

#include <QString>

struct QMetaObject;
class TFiler;

class TPersistent;

// An object as its published properties see it: the metaobject that declares them, the address
// its accessors take (the QObject for a QObject, the gadget itself for a Q_GADGET), and the
// object as a persistent when it is one (for the data it streams itself). A null MetaObject
// publishes nothing.
struct TPublishedObject {
    const QMetaObject* MetaObject = nullptr;
    void* Instance = nullptr;
    bool IsQObject = false;
    TPersistent* Persistent = nullptr;
};

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The class name as declared ("TStringList"), without namespaces.
    QString ClassName() const;
};

class TPersistent : public TObject {
public:
    // Copies `source` into this object: the source's AssignTo decides; a null source or a pair
    // that knows no copy raises EConvertError.
    virtual void Assign(const TPersistent* source);

    // The object's published properties. An object that is also a QObject answers its own
    // metaobject; any other answers nothing unless a gadget class overrides this (callers that
    // know the object's declared gadget type fall back to that type's metaobject).
    virtual TPublishedObject Published();

protected:
    friend class TFiler;
    // Declares the data this object streams itself besides its properties (TFiler's
    // DefineProperty); nothing by default.
    virtual void DefineProperties(TFiler* filer);

    // Copies this object into `destination`; raises EConvertError unless a descendant knows how.
    virtual void AssignTo(TPersistent* destination) const;

private:
    [[noreturn]] void RaiseAssignError(const TPersistent* source) const;
};

// Deletes the object and clears the pointer (the VCL's FreeAndNil).
template <class T>
void FreeAndNil(T*& object) {
    T* doomed = object;
    object = nullptr;
    delete doomed;
}
