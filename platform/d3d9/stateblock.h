// State blocks: a copy of the device's API state that a program captures and applies again, so
// that something drawn in between (a player's display over the picture) leaves the state as it
// found it. Only D3DSBT_ALL is made.
#pragma once

#include "platform/d3d9/apistate.h"
#include "platform/d3d9/resources.h"

namespace qev_d3d9 {

class stateBlock final : public IDirect3DStateBlock9, public deviceChild {
public:
    explicit stateBlock(device* owner) : deviceChild(owner) {}
    ~stateBlock() override;
    // The references it holds go with the device.
    void releaseGl() override { saved.releaseObjects(); }
    void account(memoryUse&) const override {}

    apiState saved;
};

} // namespace qev_d3d9
