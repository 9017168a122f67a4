/*
 * Fills a block's saved copy from the device's API state on creation and on Capture, and hands
 * that copy back to the owning device on Apply; with no owner, Capture and Apply fail and leave
 * the copy as it was.
 */
#include "platform/d3d9/stateblock.h"

#include "platform/core/faults.h"
#include "platform/d3d9/apientry.h"
#include "platform/d3d9/device.h"

namespace qev_d3d9 {

stateBlock::~stateBlock()
{
    saved.releaseObjects();
}

} // namespace qev_d3d9

using qev_d3d9::stateBlock;

HRESULT IDirect3DDevice9::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** out)
{
    if (!qev_d3d9::clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(CreateStateBlock);
    if (type != D3DSBT_ALL)
        return D3DERR_INVALIDCALL;
    auto* d = static_cast<qev_d3d9::device*>(this);
    auto* block = new stateBlock(d);
    // Filled at once, so Apply has a state to restore even without a Capture first.
    block->saved.copyBlockState(d->api());
    *out = block;
    return D3D_OK;
}

HRESULT IDirect3DStateBlock9::Capture()
{
    auto* block = static_cast<stateBlock*>(this);
    if (!block->owner)
        return D3DERR_INVALIDCALL;
    block->saved.copyBlockState(block->owner->api());
    return D3D_OK;
}

HRESULT IDirect3DStateBlock9::Apply()
{
    auto* block = static_cast<stateBlock*>(this);
    if (!block->owner)
        return D3DERR_INVALIDCALL;
    block->owner->applyBlock(block->saved);
    return D3D_OK;
}
