// Root classes of the object model: TObject (polymorphic identity, used as the sender of events)
// and TPersistent (objects that can be assigned from one another).
#pragma once

#include <string>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // Name of the concrete class, used in conversion error messages.
    virtual std::string ClassName() const { return "TObject"; }
};

class TPersistent : public TObject {
public:
    // Copies Source into this object. The default asks Source to assign itself to this object,
    // and raises EConvertError when neither side knows how.
    virtual void Assign(const TPersistent& Source);
    std::string ClassName() const override { return "TPersistent"; }

protected:
    virtual void AssignTo(TPersistent& Dest) const;
};
