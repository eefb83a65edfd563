/*
 * Builds materials from JSON text and loads them by asset path. Load first tries the path as a
 * part of a model file, then its cache, then the file's text, which FromJson checks key by key.
 * The first bad value stops the reading, and the caller gets null with a message, not a
 * half-filled material. Float properties pass through SetFloat, which also keeps clamped copies of
 * the few that the renderer reads.
 */
#include "platform/render/Material.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/JsonNumber.h"
#include "platform/image/Texture2D.h"
#include "platform/render/Model.h"

namespace eng {

namespace {
bool ReadFloats(const nlohmann::json& j, const char* key, float* out, size_t minN, size_t maxN,
                std::string& error) {
    // A missing key counts as success and leaves `out` alone, so the caller's initial values act
    // as defaults. The test must come first, because a const json may not be indexed with an
    // absent key.
    if (!j.contains(key)) return true;
    const auto& a = j[key];
    if (!a.is_array() || a.size() < minN || a.size() > maxN) {
        error = std::string("\"") + key + "\" must be an array of " + std::to_string(minN) + ".." +
                std::to_string(maxN) + " numbers";
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is_number()) {
            error = std::string("\"") + key + "\" must hold numbers";
            return false;
        }
        std::string why;
        if (!JsonToFloat(a[i], out[i], why)) {
            error = std::string("\"") + key + "\": " + why;
            return false;
        }
    }
    return true;
}
bool ReadBool(const nlohmann::json& j, const char* key, bool& out, std::string& error) {
    if (!j.contains(key)) return true;
    if (!j[key].is_boolean()) {
        error = std::string("\"") + key + "\" must be true or false";
        return false;
    }
    out = j[key].get<bool>();
    return true;
}
} // namespace

void Material::SetFloat(const std::string& property, float value) {
    m_floats[property] = value;
    // The map keeps the value exactly as given, while the cached copies get a finite, clamped one.
    // An "_Intensity" of 0.1 gives a boost of 1 + 10 × 0.1 = 2, and 10 or more gives 101.
    const float v = std::isfinite(value) ? value : 0.0f;
    if (property == "_Metallic")
        m_metallic = std::clamp(v, 0.0f, 1.0f);
    else if (property == "_Glossiness")
        m_glossiness = std::clamp(v, 0.0f, 1.0f);
    else if (property == "_Intensity")
        m_emissionBoost = 1.0f + 10.0f * std::clamp(v, 0.0f, 10.0f);
}

std::shared_ptr<Material> Material::FromJson(const std::string& text, std::string& error) {
    // Exceptions are turned off for the parse, so malformed text comes back as a discarded value
    // and is reported through `error`.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    // Defaults for absent keys and short arrays: "color": [1, 0, 0] replaces three entries and
    // keeps alpha 1.
    float c[4] = {1, 1, 1, 1}, e[4] = {0, 0, 0, 1}, off[2] = {0, 0}, sc[2] = {1, 1};
    if (!ReadFloats(j, "color", c, 3, 4, error) || !ReadFloats(j, "emission", e, 3, 4, error) ||
        !ReadFloats(j, "textureOffset", off, 2, 2, error) ||
        !ReadFloats(j, "textureScale", sc, 2, 2, error) || !ReadBool(j, "unlit", m->unlit, error) ||
        !ReadBool(j, "transparent", m->transparent, error) ||
        !ReadBool(j, "doubleSided", m->doubleSided, error))
        return nullptr;
    if (j.contains("renderQueue")) {
        const auto& q = j["renderQueue"];
        // The range is tested in 64 bits before narrowing to int, so a huge number cannot wrap
        // into range. A value written as 2000.0 is refused, as it is not stored as an integer.
        if (!q.is_number_integer() || q.get<int64_t>() < 0 || q.get<int64_t>() > 5000) {
            error = "\"renderQueue\" must be a whole number from 0 to 5000";
            return nullptr;
        }
        m->renderQueue = static_cast<int>(q.get<int64_t>());
    }
    m->color = {c[0], c[1], c[2], c[3]};
    // A fourth emission number is accepted by the reader but not used; alpha is fixed at 1.
    m->emissionColor = {e[0], e[1], e[2], 1};
    m->mainTextureOffset = {off[0], off[1]};
    m->mainTextureScale = {sc[0], sc[1]};
    if (j.contains("texture")) {
        if (!j["texture"].is_string()) {
            error = "\"texture\" must be a path";
            return nullptr;
        }
        std::string texError;
        m->mainTexture = detail::AssetLoader<Texture2D>::Load(j["texture"].get<std::string>(), texError);
        if (!m->mainTexture) {
            error = "texture " + j["texture"].get<std::string>() + ": " + texError;
            return nullptr;
        }
        // "smooth": mipmapped (a tiled ground or a road's markings stay even far away).
        if (j.contains("textureSmooth")) {
            bool smooth = false;
            if (!ReadBool(j, "textureSmooth", smooth, error)) return nullptr;
            if (smooth) m->mainTexture->filterMode = FilterMode::Trilinear;
        }
    }
    if (j.contains("floats")) {
        if (!j["floats"].is_object()) {
            error = "\"floats\" must be an object of numbers";
            return nullptr;
        }
        for (auto& [k, v] : j["floats"].items()) {
            if (!v.is_number()) {
                error = "float property " + k + " must be a number";
                return nullptr;
            }
            float f = 0;
            std::string why;
            if (!JsonToFloat(v, f, why)) {
                error = "float property " + k + ": " + why;
                return nullptr;
            }
            // Going through SetFloat, not straight into the map, keeps the cached metallic,
            // glossiness and emission values in step.
            m->SetFloat(k, f);
        }
    }
    return m;
}

namespace detail {
std::shared_ptr<Material> AssetLoader<Material>::Load(const std::string& path, std::string& error) {
    // "models/car.glb#Body": a part of a model file.
    std::string file, part;
    size_t primitive = 0;
    if (SplitModelPartPath(path, file, part, primitive)) {
        auto model = Model::Load(file, error);
        if (!model) return nullptr;
        auto m = model->FindMaterial(part);
        if (!m) error = "no material '" + part + "' in " + file;
        return m;
    }
    // Weak pointers let a material die with its last user; a later request then reads the file
    // again. While somebody holds it, every request for the path gets the same object, so a change
    // to it shows for all its users.
    static std::map<std::string, std::weak_ptr<Material>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto m = it->second.lock()) return m;
    auto text = Assets::ReadText(path);
    if (!text) {
        error = "no such file under " + Assets::Root();
        return nullptr;
    }
    auto m = Material::FromJson(*text, error);
    if (!m) return nullptr;
    m->SetPath(path);
    // "materials/Road.json" becomes "Road.json" and then the name "Road". Without a slash or a dot
    // the respective cut leaves the text whole.
    auto slash = path.find_last_of('/');
    auto stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    m->name = stem.substr(0, stem.find_last_of('.'));
    cache[path] = m;
    return m;
}
} // namespace detail

} // namespace eng
