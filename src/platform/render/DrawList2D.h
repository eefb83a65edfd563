#pragma once
// DrawList2D: the screen-space triangles of one frame (UI, overlays), drawn by the renderer after the
// 3D scene and after the post effects.
//
// Coordinates are pixels from the top-left corner of the window's drawable area (Screen::width() ×
// Screen::height()), y down. A vertex samples its command's texture (RGBA, straight alpha) and
// multiplies it by its colour; a vertex added with no texture set is plain white times its colour
// (`solid`). Blending is "source alpha, one minus source alpha".
//
// Batching: a command is a run of triangles of one texture and scissor. Plain-colour triangles join
// whatever command is open (their vertices ignore its texture), and a command of plain colour so far
// takes the texture of the first textured triangle added to it, so panels, texts and icons in between
// each other cost a draw only where two different textures alternate.
//
// Triangles that cannot show are left out as they are added: those wholly outside the cull bounds (the
// window, set by the renderer; none by default) or outside the scissor rect in force, and those whose
// corners are all fully transparent (a dialog parked off screen, a faded-out panel).
//
// Who fills it: screen-space sources (the UI's canvases, the frame-rate label) register a build
// function with AddDraw2DSource; each frame in a window run the renderer clears its list, calls every
// source in order (lowest first, drawn first, so later sources draw on top), then draws it. Headless
// runs never call the sources; benchmarks and tests may call BuildDraw2D into a list of their own.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

class Texture2D;

struct Vertex2D {
    float x = 0, y = 0; ///< pixels from the top-left, y down
    float u = 0, v = 0; ///< texture coordinates, (0,0) the texture's top-left pixel
    uint8_t r = 255, g = 255, b = 255, a = 255;
    uint8_t solid = 0; ///< 1: plain colour, the command's texture not sampled (set by the list)
};

/// An integer rectangle in pixels from the top-left (y down).
struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectInt&) const = default;
};

/// A run of triangles sharing texture and scissor.
struct DrawCommand2D {
    std::shared_ptr<Texture2D> texture; ///< null: every triangle of the run is plain colour
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool scissor = false;
    RectInt scissorRect; ///< used when `scissor`
};

class DrawList2D {
  public:
    std::vector<Vertex2D> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCommand2D> commands;

    /// Empties the list, keeping its memory (no allocation in steady frames) and its cull bounds.
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
        m_texture.reset();
        m_scissor = false;
        m_culled = 0;
    }
    /// Texture of the triangles added next (null: plain colour).
    void SetTexture(std::shared_ptr<Texture2D> texture) { m_texture = std::move(texture); }
    /// Clips the triangles added next to `rect` (pixels, top-left origin).
    void SetScissor(const RectInt& rect) {
        m_scissor = true;
        m_scissorRect = rect;
    }
    void ClearScissor() { m_scissor = false; }
    /// Triangles wholly outside `bounds` (pixels, top-left origin) are left out; a width or height of 0
    /// or less: no bounds (the default).
    void SetCullBounds(const RectInt& bounds) { m_bounds = bounds; }
    /// Triangles left out since the last Clear because they could not show.
    size_t culled() const { return m_culled; }

    /// An axis-aligned quad from (x0,y0) to (x1,y1) with texture corners (u0,v0)..(u1,v1).
    void AddRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                 const Color& c) {
        if (!Shows(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), c.a > 0.0f)) {
            m_culled += 2;
            return;
        }
        uint32_t base = Begin(4, 6);
        Push(Make(x0, y0, u0, v0, c));
        Push(Make(x1, y0, u1, v0, c));
        Push(Make(x1, y1, u1, v1, c));
        Push(Make(x0, y1, u0, v1, c));
        PushQuadIndices(base);
    }
    /// A quad of four given corners (clockwise on screen: top-left, top-right, bottom-right,
    /// bottom-left), e.g. a rotated image.
    void AddQuad(const Vertex2D& a, const Vertex2D& b, const Vertex2D& c, const Vertex2D& d) {
        if (!Shows(std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}),
                   std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y}),
                   (a.a | b.a | c.a | d.a) != 0)) {
            m_culled += 2;
            return;
        }
        uint32_t base = Begin(4, 6);
        Push(a);
        Push(b);
        Push(c);
        Push(d);
        PushQuadIndices(base);
    }
    void AddTriangle(const Vertex2D& a, const Vertex2D& b, const Vertex2D& c) {
        if (!Shows(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                   std::max({a.y, b.y, c.y}), (a.a | b.a | c.a) != 0)) {
            m_culled += 1;
            return;
        }
        uint32_t base = Begin(3, 3);
        Push(a);
        Push(b);
        Push(c);
        indices.push_back(base);
        indices.push_back(base + 1);
        indices.push_back(base + 2);
    }

    static Vertex2D Make(float x, float y, float u, float v, const Color& c) {
        auto b = [](float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return {x, y, u, v, b(c.r), b(c.g), b(c.b), b(c.a)};
    }

  private:
    /// Whether a triangle or quad with this bounding box (and some corner not fully transparent) can
    /// show.
    bool Shows(float x0, float y0, float x1, float y1, bool opaqueCorner) const {
        if (!opaqueCorner) return false;
        auto outside = [&](const RectInt& r) {
            return !(
                x1 > static_cast<float>(r.x) && x0 < static_cast<float>(r.x) + static_cast<float>(r.width) &&
                y1 > static_cast<float>(r.y) && y0 < static_cast<float>(r.y) + static_cast<float>(r.height));
        };
        if (m_bounds.width > 0 && m_bounds.height > 0 && outside(m_bounds)) return false;
        if (m_scissor && outside(m_scissorRect)) return false;
        return true;
    }
    /// Opens or extends the command for the current texture/scissor; returns the first new vertex index.
    uint32_t Begin(uint32_t nVertices, uint32_t nIndices) {
        (void)nVertices;
        bool same = !commands.empty() && commands.back().scissor == m_scissor &&
                    (!m_scissor || commands.back().scissorRect == m_scissorRect) &&
                    (!m_texture || !commands.back().texture || commands.back().texture == m_texture);
        if (same && m_texture && !commands.back().texture) commands.back().texture = m_texture;
        if (!same) {
            DrawCommand2D cmd;
            cmd.texture = m_texture;
            cmd.firstIndex = static_cast<uint32_t>(indices.size());
            cmd.scissor = m_scissor;
            cmd.scissorRect = m_scissorRect;
            commands.push_back(std::move(cmd));
        }
        commands.back().indexCount += nIndices;
        return static_cast<uint32_t>(vertices.size());
    }
    void Push(Vertex2D v) {
        v.solid = m_texture ? 0 : 1;
        vertices.push_back(v);
    }
    void PushQuadIndices(uint32_t base) {
        const uint32_t q[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        indices.insert(indices.end(), q, q + 6);
    }

    std::shared_ptr<Texture2D> m_texture;
    bool m_scissor = false;
    RectInt m_scissorRect;
    RectInt m_bounds;
    size_t m_culled = 0;
};

/// A screen-space source: appends its triangles to the frame's list.
using Draw2DSource = std::function<void(DrawList2D&)>;
/// Registers a source; `order` sorts them (lower first, drawn under higher). Returns an id for removal.
int AddDraw2DSource(int order, Draw2DSource source);
void RemoveDraw2DSource(int id);
/// Clears `out` and lets every registered source fill it, in order.
void BuildDraw2D(DrawList2D& out);

/// The largest shrink (1, 2, 4 or 8) at which a `width` × `height` picture still has at least one
/// texel per screen pixel in every triangle of `cmd`: a picture drawn at half its size or less needs
/// only a quarter of the GPU memory, with no visible loss.
/// The command's indices must be valid.
int PictureShrink(const DrawList2D& L, const DrawCommand2D& cmd, int width, int height);

} // namespace eng
