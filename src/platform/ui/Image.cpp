/*
 * Turns sprites and textures into quads or triangles for the painter. Image::Draw fits the
 * rectangle to the sprite, then draws it whole, cropped along one axis, or as a fan of triangles
 * around the centre. Positions and texture coordinates are cut together, so a partial fill reveals
 * part of the picture and never squashes it. RawImage skips all of this and maps its uvRect onto
 * the whole rectangle.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/TypeRegistry.h"

namespace eng {

REGISTER_COMPONENT(Image)
REGISTER_COMPONENT(RawImage)

namespace {
/// a − b in degrees, wrapped into 0..360.
float clockwiseRel(float a, float b) {
    // fmod keeps the sign of its operand, so 720 is added first: 45 - 180 would be -135, but 585
    // wraps to 225.
    return std::fmod(a - b + 720.0f, 360.0f);
}
} // namespace

void Image::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v(FIELD(sprite));
    v("imageType", type); // "type" names the component in data
    v(FIELD(fillMethod));
    v(FIELD(fillAmount));
    v(FIELD(fillOrigin));
    v(FIELD(fillClockwise));
    v(FIELD(preserveAspect));
}

// Returns r unchanged when there is nothing sensible to fit. A 2:1 sprite in a 100 by 100 rect
// becomes 100 by 50, moved up by 25.
Rect Image::DrawRect(const Rect& r) const {
    if (!preserveAspect || !sprite || sprite->rect().width <= 0 || sprite->rect().height <= 0 ||
        r.width <= 0 || r.height <= 0)
        return r;
    const float aspect = sprite->rect().width / sprite->rect().height;
    if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    }
    const float h = r.width / aspect;
    return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}

void Image::Draw(UiPainter& painter) {
    auto* rt = rectTransform();
    if (!rt) return;
    const Color c = drawColor();
    if (c.a <= 0) return;
    const Rect r = DrawRect(rt->layoutRect());
    UvRect uv;
    if (sprite) sprite->Uv(uv.u0, uv.v0, uv.u1, uv.v1);
    painter.SetTexture(sprite ? sprite->texture() : nullptr);
    const float fill = std::clamp(fillAmount, 0.0f, 1.0f);
    // Simple ignores fillAmount, and a full fill needs no cutting, so both take the single quad.
    if (type == Type::Simple || fill >= 1.0f) {
        painter.Quad(*rt, r, uv, c);
        return;
    }
    if (fill <= 0.0f) return;
    // Texture coordinate of a local point (linear over the rect).
    auto uvAt = [&](Vector2 p) {
        const float fx = r.width > 0 ? (p.x - r.x) / r.width : 0,
                    fy = r.height > 0 ? (p.y - r.y) / r.height : 0;
        // Local y runs up while v runs down from the top row, so the bottom edge maps to v1 and
        // the top edge to v0.
        return Vector2{uv.u0 + (uv.u1 - uv.u0) * fx, uv.v1 + (uv.v0 - uv.v1) * fy};
    };
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        Rect part = r;
        if (fillMethod == FillMethod::Horizontal) {
            part.width = r.width * fill;
            // Anchors the part at the far edge: 0.25 of a 200 wide rect is 50 wide and starts at
            // r.x + 150.
            if (fillOrigin == 1) part.x = r.xMax() - part.width;
        } else {
            part.height = r.height * fill;
            if (fillOrigin == 1) part.y = r.yMax() - part.height;
        }
        Vector2 a = uvAt(part.min()), b = uvAt(part.max());
        painter.Quad(*rt, part, {a.x, b.y, b.x, a.y}, c);
        return;
    }
    // Radial: a fan from the centre, angles measured clockwise from the start direction. Corner angles
    // are added to the fan so every triangle's outer edge lies on one side of the rect (exact cover).
    const Vector2 ctr = r.center();
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    if (hw <= 0 || hh <= 0) return;
    const float startDeg[4] = {180.0f, 90.0f, 0.0f, 270.0f}; // bottom, right, top, left (clockwise from up)
    const float start = startDeg[std::clamp(fillOrigin, 0, 3)];
    const float span = 360.0f * fill;
    // Angle from straight up to the top right corner, 45 degrees for a square; the other three
    // corners follow by symmetry.
    const float cornerDeg = std::atan2(hw, hh) * kRad2Deg;
    std::vector<float> angles{0.0f, span};
    for (float corner : {cornerDeg, 180.0f - cornerDeg, 180.0f + cornerDeg, 360.0f - cornerDeg}) {
        // Corner angles are absolute (clockwise from up); make them relative to the start.
        float rel = clockwiseRel(corner, start);
        if (!fillClockwise) rel = clockwiseRel(start, corner);
        // Keeps only corners strictly inside the sweep. For a square half filled clockwise from
        // the bottom, the corners lie at 225, 315, 45 and 135, so the fan uses 0, 45, 135 and 180.
        if (rel > 0 && rel < span) angles.push_back(rel);
    }
    std::sort(angles.begin(), angles.end());
    auto edgePoint = [&](float rel) {
        const float abs = (fillClockwise ? start + rel : start - rel) * kDeg2Rad;
        const float dx = std::sin(abs), dy = std::cos(abs);
        // Distance along the ray to the vertical sides; a huge value stands for a ray parallel to
        // them, so min picks the side hit first.
        const float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f;
        const float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f;
        const float t = std::min(tx, ty);
        return Vector2{ctr.x + dx * t, ctr.y + dy * t};
    };
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        // Skips slivers, which arise when a corner nearly coincides with an end of the sweep.
        if (angles[i + 1] - angles[i] <= 1e-4f) continue;
        const Vector2 p[3] = {ctr, edgePoint(angles[i]), edgePoint(angles[i + 1])};
        const Vector2 t[3] = {uvAt(p[0]), uvAt(p[1]), uvAt(p[2])};
        painter.Triangle(*rt, p, t, c);
    }
}

void RawImage::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v(FIELD(texture));
}

void RawImage::Draw(UiPainter& painter) {
    auto* rt = rectTransform();
    if (!rt) return;
    const Color c = drawColor();
    if (c.a <= 0) return;
    painter.SetTexture(texture);
    // uvRect counts y from the bottom, v from the top: the upper half (y 0.5, height 0.5) becomes
    // v 0 to 0.5.
    painter.Quad(*rt, rt->layoutRect(), {uvRect.x, 1.0f - uvRect.yMax(), uvRect.xMax(), 1.0f - uvRect.y}, c);
}

} // namespace eng
