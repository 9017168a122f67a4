// Post effects on top of the device wrapper: the zoom blur, the world quad and the zoom layers.
//
//   zoomblur blur(&dev, &quads);
//   blur.apply(source, destination, partner, cx, cy, passes, amount, addThreshold, angle);
//   dev.setTexture(0, picture); zoomLayersSlow(&dev, timeIntoPicture, 0.7f);
//
// The world quad and the zoom layers draw whatever texture is bound to stage 0; the zoom blur
// binds the render-target textures itself. None of them touches the blend state except the zoom
// layers, which add each layer weighted by its vertex alpha.
#pragma once

#include "d3d/dxdevice.h"
#include "d3d/math.h"
#include "d3d/screenquad.h"

// A multi-pass zoom-and-rotate feedback blur that carries one render target into another.
class zoomblur {
public:
    zoomblur(device* dev, screenquad* quads);

    // Reads target `source`, ping-pongs between it and `partner` (the source is overwritten when
    // passes >= 2) and writes the result into `destination`, cleared first. Each pass mixes the
    // picture at half brightness with a copy magnified towards (cx, cy) by `amount` and turned by
    // `angle` about that point, halving both every pass; a pass whose countdown k falls below
    // `addThreshold` adds the two instead of mixing them.
    void apply(int source, int destination, int partner, float cx, float cy, int passes,
               float amount, float addThreshold, float angle);

    device* dev;
    screenquad* quads;

private:
    void drawPass(int target, unsigned colour, float cx, float cy, float amount, float angle);
};

// The states that world quads are drawn under: default stages, no depth test or writing, the
// given world and an identity view, no lighting, stage 0 reading its own untransformed
// coordinates.
void worldQuadStates(device* dev, const matrix& world);

// A quad at depth 1 through the current transforms, from (x0, -y0) to (x1, -y1) (the y arguments
// are negated), texture coordinates (0, 0) to (1, 1), one colour. Sets nothing but the FVF.
void worldQuad(device* dev, float x0, float y0, float x1, float y1, const colorf& colour);

// An endless zoom into the stage-0 texture: two crossfading, growing layers added to the target.
// The fast member runs three cycles per unit of u, the slow one a single cycle.
void zoomLayersFast(device* dev, float u, float strength);
void zoomLayersSlow(device* dev, float u, float strength);
