// What a player sees of a UI panel: the screen rect each shown text's glyphs cover and the small
// icons beside them, and a check that every text stays inside its box and inside a frame and that no
// two of them, nor a text and an icon, run into each other.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace testing_layout {

using eng::Rect;

inline eng::RectTransform* RectOf(eng::GameObject& o) {
    return dynamic_cast<eng::RectTransform*>(&o.transform());
}

/// Screen pixels the text's glyphs cover: its laid-out lines placed in its rect by its alignment.
inline Rect InkOf(eng::Text& t) {
    eng::RectTransform* r = RectOf(t.gameObject());
    const Rect box = r->ScreenRect();
    const Rect local = r->rect();
    const float scale = local.width > 0 ? box.width / local.width : 1.0f;
    const eng::TextLayout l = t.CurrentLayout();
    const float w = l.width * scale, h = l.height() * scale;
    const int a = static_cast<int>(t.alignment);
    const float fx = (a % 3) * 0.5f, fy = 1.0f - (a / 3) * 0.5f; // 0 left/bottom .. 1 right/top
    return {box.x + (box.width - w) * fx, box.y + (box.height - h) * fy, w, h};
}

inline bool Inside(const Rect& in, const Rect& out, float slack = 1.5f) {
    return in.x >= out.x - slack && in.y >= out.y - slack && in.x + in.width <= out.x + out.width + slack &&
           in.y + in.height <= out.y + out.height + slack;
}

inline float OverlapArea(const Rect& a, const Rect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0.0f;
}

inline bool Related(const eng::GameObject& a, const eng::GameObject& b) {
    for (const eng::GameObject* p = &a; p; p = p->parent())
        if (p == &b) return true;
    for (const eng::GameObject* p = &b; p; p = p->parent())
        if (p == &a) return true;
    return false;
}

inline std::string PathOf(const eng::GameObject& o) {
    std::string p = o.name();
    for (const eng::GameObject* q = o.parent(); q; q = q->parent())
        p = q->name() + "/" + p;
    return p;
}

struct Item {
    eng::GameObject* object;
    Rect ink;
};

/// The texts (their ink) and small icons under `root` that are shown.
inline void Collect(eng::GameObject& root, std::vector<Item>& texts, std::vector<Item>& icons) {
    if (!root.activeInHierarchy()) return;
    if (auto t = root.GetComponent<eng::Text>(); t && t->isActiveAndEnabled() && !t->text.empty())
        texts.push_back({&root, InkOf(*t)});
    if (auto i = root.GetComponent<eng::Image>();
        i && i->isActiveAndEnabled() && i->sprite && i->color.a > 0.05f) {
        const Rect r = RectOf(root)->ScreenRect();
        if (r.width * r.height > 0 && r.width < 0.12f * eng::Screen::width()) icons.push_back({&root, r});
    }
    for (size_t i = 0; i < root.childCount(); ++i)
        Collect(root.child(i), texts, icons);
}

/// Every text inside its own box and inside `frame`; no two texts, and no text and icon, overlap.
inline void CheckLayout(eng::GameObject& root, const Rect& frame, const std::string& what) {
    std::vector<Item> texts, icons;
    Collect(root, texts, icons);
    EXPECT_FALSE(texts.empty()) << what;
    for (const Item& t : texts) {
        const Rect box = RectOf(*t.object)->ScreenRect();
        EXPECT_TRUE(Inside(t.ink, box)) << what << ": the text of " << PathOf(*t.object) << " ("
                                        << t.object->GetComponent<eng::Text>()->text << ") leaves its box";
        EXPECT_TRUE(Inside(t.ink, frame))
            << what << ": " << PathOf(*t.object) << " leaves the panel or screen";
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (!Related(*texts[i].object, *texts[j].object)) {
                EXPECT_LT(OverlapArea(texts[i].ink, texts[j].ink), 2.0f)
                    << what << ": " << PathOf(*texts[i].object) << " runs into " << PathOf(*texts[j].object);
            }
        for (const Item& icon : icons)
            if (!Related(*texts[i].object, *icon.object)) {
                EXPECT_LT(OverlapArea(texts[i].ink, icon.ink), 2.0f)
                    << what << ": " << PathOf(*icon.object) << " covers " << PathOf(*texts[i].object);
            }
    }
}

} // namespace testing_layout
