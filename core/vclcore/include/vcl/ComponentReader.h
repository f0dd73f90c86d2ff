// TComponentReader: what a component sees of the reader that builds it from a form file. The
// reader calls the component's ReadState, which does its own work around reading its data:
//
//   void TControl::ReadState(TComponentReader& reader) {
//       SetParentComponent(reader.Parent());   // take the parent the reader places it in
//       TComponent::ReadState(reader);         // reader.ReadData(this): properties, children
//   }
//
// The form-file reader of the toolkit implements it.
#pragma once

class TComponent;

class TComponentReader {
public:
    // The component new components are placed in, the one that owns them, and the root (the
    // form or frame whose file is read, whose names fixups look up).
    virtual TComponent* Parent() const = 0;
    virtual TComponent* Owner() const = 0;
    virtual TComponent* Root() const = 0;
    // Reads the data of `instance` (its properties and the components inside it).
    virtual void ReadData(TComponent* instance) = 0;

protected:
    ~TComponentReader() = default;
};
