// The roots of the main program's class tree: TObject (a virtual destructor and the class name)
// and TPersistent (objects that copy themselves from one another with Assign).
#pragma once

#include <QString>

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

protected:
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
