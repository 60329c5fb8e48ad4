// The common root of the description's nodes and output groups.
#pragma once

namespace destl {

class TLObject {
public:
    virtual ~TLObject() = 0;
};

inline TLObject::~TLObject() = default;

} // namespace destl
