#pragma once
// UiPainter: turns a graphic's rectangles (in its RectTransform's local units) into the screen-space
// triangles of the frame's DrawList2D (pixels from the top-left, y down).
#include <memory>

#include "platform/render/DrawList2D.h"
#include "platform/ui/RectTransform.h"

namespace eng {

class Texture2D;

/// Texture coordinates of a quad's corners: (u0, v0) at the rect's top-left, (u1, v1) bottom-right;
/// v = 0 is the texture's top row.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class UiPainter {
  public:
    UiPainter(DrawList2D& list, float screenHeight) : m_list(list), m_screenHeight(screenHeight) {}

    DrawList2D& list() { return m_list; }
    float screenHeight() const { return m_screenHeight; }
    /// A UI world point (pixels, bottom-left origin) as a draw-list point (top-left origin).
    Vector2 ToList(const Vector3& world) const { return {world.x, m_screenHeight - world.y}; }

    void SetTexture(std::shared_ptr<Texture2D> texture) { m_list.SetTexture(std::move(texture)); }
    /// A quad covering `local` (units of `rt`), rotated and scaled with it.
    void Quad(const Transform& rt, const Rect& local, const UvRect& uv, const Color& c) {
        auto v = [&](float x, float y, float u, float vv) {
            Vector2 p = ToList(rt.TransformPoint({x, y, 0}));
            return DrawList2D::Make(p.x, p.y, u, vv, c);
        };
        m_list.AddQuad(
            v(local.xMin(), local.yMax(), uv.u0, uv.v0), v(local.xMax(), local.yMax(), uv.u1, uv.v0),
            v(local.xMax(), local.yMin(), uv.u1, uv.v1), v(local.xMin(), local.yMin(), uv.u0, uv.v1));
    }
    /// A triangle of local points with their texture coordinates.
    void Triangle(const Transform& rt, const Vector2 p[3], const Vector2 uv[3], const Color& c) {
        Vertex2D v[3];
        for (int i = 0; i < 3; ++i) {
            Vector2 q = ToList(rt.TransformPoint({p[i].x, p[i].y, 0}));
            v[i] = DrawList2D::Make(q.x, q.y, uv[i].x, uv[i].y, c);
        }
        m_list.AddTriangle(v[0], v[1], v[2]);
    }

  private:
    DrawList2D& m_list;
    float m_screenHeight;
};

} // namespace eng
