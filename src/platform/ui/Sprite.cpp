/*
 * Cuts a region out of a texture as a sprite and turns it into texture coordinates for drawing.
 * The rect is clamped once, at creation, so Uv only has to divide by the texture size.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>

namespace eng {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    const float x0 = std::clamp(rect.x, 0.0f, w), y0 = std::clamp(rect.y, 0.0f, h);
    // The lower bounds x0 and y0 keep the size from going negative. In a texture 64 wide, x = -10
    // with width 30 becomes 0 to 20.
    const float x1 = std::clamp(rect.x + rect.width, x0, w), y1 = std::clamp(rect.y + rect.height, y0, h);
    s->m_rect = {x0, y0, x1 - x0, y1 - y0};
    s->m_texture = std::move(texture);
    s->m_pivot = pivot;
    s->m_pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    s->name = s->m_texture->name;
    return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Vector2 pivot) {
    // Checked here too, because the size is read before the other overload runs.
    if (!texture) return nullptr;
    Rect r{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return Create(std::move(texture), r, pivot);
}

void Sprite::Uv(float& u0, float& v0, float& u1, float& v1) const {
    const float w = m_texture ? static_cast<float>(std::max(m_texture->width(), 1)) : 1.0f;
    const float h = m_texture ? static_cast<float>(std::max(m_texture->height(), 1)) : 1.0f;
    u0 = m_rect.x / w;
    u1 = m_rect.xMax() / w;
    // With a texture 100 high, a rect at y = 0 and 25 high gives v0 = 0.75 and v1 = 1.
    v0 = 1.0f - m_rect.yMax() / h; // rect y counts from the bottom; v from the top row
    v1 = 1.0f - m_rect.y / h;
}

std::shared_ptr<Sprite> detail::AssetLoader<Sprite>::Load(const std::string& path, std::string& error) {
    auto tex = AssetLoader<Texture2D>::Load(path, error);
    if (!tex) return nullptr;
    auto s = Sprite::Create(tex);
    s->SetPath(path);
    return s;
}

} // namespace eng
