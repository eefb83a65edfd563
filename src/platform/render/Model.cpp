/*
 * Turns glTF bytes into a Model of meshes, materials and nodes, and builds GameObject trees from
 * it. Load reads and caches a file and FromBytes parses it: materials first, then mesh primitives,
 * then nodes, since each step checks its indices against what came before. The data is converted
 * from glTF's right-handed frame by mirroring X, which positions, normals, triangle order and node
 * poses must all follow together. The first bad reference ends the load with a null result and a
 * message in error. BuildTree and Instantiate then walk the node tree, sharing the model's meshes
 * and materials with each renderer they add.
 */
#include "platform/render/Model.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/Assets.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/render/MeshRenderer.h"

namespace eng {

namespace {

/// Textures are not used by the renderer's model path: images are skipped, never decoded.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*) {
    // True counts as success, so a model with embedded or linked pictures still loads.
    return true;
}

// Neighbouring files (buffers of a .gltf) are read through the asset layer, relative to the model.
bool AssetFileExists(const std::string& path, void*) {
    return Assets::Exists(path);
}
std::string AssetExpandPath(const std::string& path, void*) {
    // Returned unchanged: no home folder or environment variable is expanded in an asset path.
    return path;
}
bool AssetReadWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void*) {
    auto bytes = Assets::ReadBytes(path);
    if (!bytes) {
        // Appended, since the loader gathers its messages in this one string.
        if (err) *err += "cannot read '" + path + "'";
        return false;
    }
    *out = std::move(*bytes);
    return true;
}
bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "models are read only";
    return false;
}

/// One accessor's elements as float tuples or as indices, every offset checked against its buffer.
class AccessorReader {
  public:
    // A failed check leaves its message in m_error and m_data null, so the caller must look at
    // error() before reading any element.
    AccessorReader(const tinygltf::Model& m, int index, const std::string& what) : m_what(what) {
        if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) {
            m_error = what + ": accessor " + std::to_string(index) + " does not exist";
            return;
        }
        const auto& a = m.accessors[static_cast<size_t>(index)];
        // A sparse accessor stores replacements for some elements apart from the main data, which
        // the plain stride arithmetic below cannot follow.
        if (a.sparse.isSparse) {
            m_error = what + ": sparse accessors are not supported";
            return;
        }
        if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m.bufferViews.size()) {
            m_error = what + ": accessor " + std::to_string(index) + " has no buffer view";
            return;
        }
        const auto& view = m.bufferViews[static_cast<size_t>(a.bufferView)];
        if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= m.buffers.size()) {
            m_error = what + ": buffer view " + std::to_string(a.bufferView) + " has no buffer";
            return;
        }
        const auto& buffer = m.buffers[static_cast<size_t>(view.buffer)].data;
        m_components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
        m_componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        // The tinygltf size helpers return -1 for a type they do not know.
        if (m_components <= 0 || m_componentSize <= 0) {
            m_error = what + ": accessor " + std::to_string(index) + " has an unknown type";
            return;
        }
        m_componentType = a.componentType;
        m_normalized = a.normalized;
        m_count = a.count;
        const size_t element = static_cast<size_t>(m_components) * static_cast<size_t>(m_componentSize);
        // A stride of 0 means tightly packed. Three floats give 3 * 4 = 12 bytes; a view
        // interleaving them with a normal and a uv would state 32.
        m_stride = view.byteStride != 0 ? view.byteStride : element;
        if (m_stride < element) {
            m_error = what + ": byte stride " + std::to_string(m_stride) + " is below the element size";
            return;
        }
        // The whole range must lie inside both the view and the buffer.
        const size_t start = view.byteOffset + a.byteOffset;
        // The last element needs only its own size, not a full stride: three 12-byte elements at
        // stride 32 span 32 * 2 + 12 = 76 bytes, not 96.
        const size_t span = m_count == 0 ? 0 : m_stride * (m_count - 1) + element;
        if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset ||
            a.byteOffset > view.byteLength || span > view.byteLength - a.byteOffset) {
            m_error = what + ": accessor " + std::to_string(index) + " runs past its buffer";
            return;
        }
        m_data = buffer.data() + start;
    }

    const std::string& error() const { return m_error; }
    size_t count() const { return m_count; }
    int components() const { return m_components; }

    /// Component `c` of element `i` as a float (normalized integers scaled to 0..1 or -1..1).
    float Float(size_t i, int c) const {
        // Elements are m_stride apart, while the components inside one are packed at their own
        // size.
        const unsigned char* p = m_data + i * m_stride + static_cast<size_t>(c * m_componentSize);
        switch (m_componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, sizeof f);
            // An infinity or NaN in the file becomes 0 and so does not spread into bounds or
            // normals.
            return std::isfinite(f) ? f : 0.0f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return Scaled(*p, 255.0f);
        case TINYGLTF_COMPONENT_TYPE_BYTE:
            return Scaled(static_cast<signed char>(*p), 127.0f);
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return Scaled(Read<uint16_t>(p), 65535.0f);
        case TINYGLTF_COMPONENT_TYPE_SHORT:
            return Scaled(Read<int16_t>(p), 32767.0f);
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            return static_cast<float>(Read<uint32_t>(p));
        default:
            return 0.0f;
        }
    }
    /// Element `i` as an unsigned index (index accessors: unsigned byte, short or int).
    bool Index(size_t i, uint32_t& out) const {
        const unsigned char* p = m_data + i * m_stride;
        switch (m_componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            out = *p;
            return true;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            out = Read<uint16_t>(p);
            return true;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            out = Read<uint32_t>(p);
            return true;
        // Signed and float types cannot serve as indices; ReadPrimitive turns this into an error.
        default:
            return false;
        }
    }

  private:
    // Copies the bytes instead of casting the pointer, because an element may start at an address
    // not aligned for T.
    template <class T>
    static T Read(const unsigned char* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    template <class T>
    float Scaled(T v, float max) const {
        // The lower clamp matters for signed types, which reach one step further down: a byte of
        // -128 gives -128 / 127 = -1.008, held at -1. Without m_normalized the integer is passed
        // on as it is, so 200 becomes 200.0.
        return m_normalized ? std::max(static_cast<float>(v) / max, -1.0f) : static_cast<float>(v);
    }

    std::string m_what, m_error;
    const unsigned char* m_data = nullptr;
    size_t m_count = 0, m_stride = 0;
    int m_components = 0, m_componentSize = 0, m_componentType = 0;
    bool m_normalized = false;
};

// Fills whatever the list lacks: an empty one gives white with alphaDefault as alpha, and {0.5,
// 0.2} gives (0.5, 0.2, 1, 1).
Color ColorOf(const std::vector<double>& v, float alphaDefault = 1.0f) {
    auto at = [&](size_t i, float d) { return i < v.size() ? static_cast<float>(v[i]) : d; };
    return {at(0, 1), at(1, 1), at(2, 1), at(3, alphaDefault)};
}

MaterialPtr ReadMaterial(const tinygltf::Material& src, const std::string& path, size_t index) {
    auto m = std::make_shared<Material>();
    // Unnamed materials are numbered by their place in the file, so the first becomes "material0".
    // The name also ends the path set next, in the form "meshes/car.glb#material0".
    m->name = src.name.empty() ? "material" + std::to_string(index) : src.name;
    m->SetPath(path + "#" + m->name);
    const auto& pbr = src.pbrMetallicRoughness;
    m->color = ColorOf(pbr.baseColorFactor);
    Color e = ColorOf(src.emissiveFactor);
    m->emissionColor = {e.r, e.g, e.b, 1};
    // Only BLEND makes the material transparent; MASK leaves the flag false, just as OPAQUE does.
    m->transparent = src.alphaMode == "BLEND";
    m->doubleSided = src.doubleSided;
    // The extension's presence is the whole signal; its contents are not read.
    m->unlit = src.extensions.count("KHR_materials_unlit") != 0;
    m->SetFloat("_Metallic", static_cast<float>(pbr.metallicFactor));
    // Roughness and gloss are opposites: a roughness of 0.3 is stored as a gloss of 0.7.
    m->SetFloat("_Glossiness", 1.0f - static_cast<float>(pbr.roughnessFactor));
    return m;
}

/// One triangle primitive as a Mesh, in our left-handed frame (X mirrored, triangles turned round).
MeshPtr ReadPrimitive(const tinygltf::Model& gm, const tinygltf::Primitive& prim, const std::string& name,
                      std::string& error) {
    if (prim.mode != TINYGLTF_MODE_TRIANGLES) {
        error = name + ": only triangle lists are supported (mode " + std::to_string(prim.mode) + ")";
        return nullptr;
    }
    // Gives the accessor index of a named attribute, or -1 when the primitive has none. POSITION
    // is required; a missing NORMAL or TEXCOORD_0 is accepted.
    auto attribute = [&](const char* key) {
        auto it = prim.attributes.find(key);
        return it == prim.attributes.end() ? -1 : it->second;
    };
    const int posIndex = attribute("POSITION");
    if (posIndex < 0) {
        error = name + ": no POSITION attribute";
        return nullptr;
    }
    AccessorReader pos(gm, posIndex, name + " POSITION");
    if (!pos.error().empty()) {
        error = pos.error();
        return nullptr;
    }
    if (pos.components() != 3) {
        error = name + ": POSITION is not a 3-vector";
        return nullptr;
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    // The vertex count that normals and uv must match and that indices must stay below.
    const size_t n = pos.count();
    mesh->vertices.resize(n);
    for (size_t i = 0; i < n; ++i)
        mesh->vertices[i] = {-pos.Float(i, 0), pos.Float(i, 1), pos.Float(i, 2)};

    if (int ni = attribute("NORMAL"); ni >= 0) {
        AccessorReader nor(gm, ni, name + " NORMAL");
        if (!nor.error().empty() || nor.components() != 3 || nor.count() != n) {
            error = nor.error().empty() ? name + ": NORMAL does not match POSITION" : nor.error();
            return nullptr;
        }
        mesh->normals.resize(n);
        for (size_t i = 0; i < n; ++i) {
            // Normals are mirrored in X like the positions, or lighting would come from the wrong
            // side.
            Vector3 v{-nor.Float(i, 0), nor.Float(i, 1), nor.Float(i, 2)};
            // A zero normal has no direction to normalise, so it becomes straight up and keeps the
            // rule of unit length.
            mesh->normals[i] = v.sqrMagnitude() > 0 ? v.normalized() : Vector3::up();
        }
    }
    if (int ti = attribute("TEXCOORD_0"); ti >= 0) {
        AccessorReader tex(gm, ti, name + " TEXCOORD_0");
        if (!tex.error().empty() || tex.components() != 2 || tex.count() != n) {
            error = tex.error().empty() ? name + ": TEXCOORD_0 does not match POSITION" : tex.error();
            return nullptr;
        }
        mesh->uv.resize(n);
        // glTF's uv origin is the picture's top-left; ours is its bottom-left.
        for (size_t i = 0; i < n; ++i)
            mesh->uv[i] = {tex.Float(i, 0), 1.0f - tex.Float(i, 1)};
    }

    // With an index accessor the triangles are read from it; without one, each three vertices in a
    // row form a triangle.
    if (prim.indices >= 0) {
        AccessorReader idx(gm, prim.indices, name + " indices");
        if (!idx.error().empty()) {
            error = idx.error();
            return nullptr;
        }
        if (idx.components() != 1 || idx.count() % 3 != 0) {
            error = name + ": indices are not a list of triangles";
            return nullptr;
        }
        mesh->triangles.resize(idx.count());
        for (size_t i = 0; i < idx.count(); ++i) {
            uint32_t v = 0;
            if (!idx.Index(i, v)) {
                error = name + ": indices are not unsigned integers";
                return nullptr;
            }
            // Refused here with the index named, so the finished mesh holds no triangle pointing
            // past its vertices. With 4 vertices, 3 is the highest index that passes.
            if (v >= n) {
                error =
                    name + ": index " + std::to_string(v) + " past the " + std::to_string(n) + " vertices";
                return nullptr;
            }
            mesh->triangles[i] = v;
        }
    } else {
        if (n % 3 != 0) {
            error = name + ": vertex count is not a multiple of 3";
            return nullptr;
        }
        mesh->triangles.resize(n);
        for (size_t i = 0; i < n; ++i)
            mesh->triangles[i] = static_cast<uint32_t>(i);
    }
    // Mirroring X turns each triangle's facing: swap two corners to keep the front outside.
    for (size_t i = 0; i + 2 < mesh->triangles.size(); i += 3)
        std::swap(mesh->triangles[i + 1], mesh->triangles[i + 2]);
    // Must come after the swap, since the computed normals follow the order of the corners.
    if (mesh->normals.empty()) mesh->RecalculateNormals();
    // Comes last so that the bounds are taken from the finished geometry.
    mesh->MarkChanged();
    return mesh;
}

/// A node's local pose; a matrix is split into translation, rotation and scale.
void ReadPose(const tinygltf::Node& src, Model::Node& node) {
    // Reads element i as a float, or the fallback when the list is too short or the value is not
    // finite. A node with no pose fields thus gets position 0, no rotation and scale 1.
    auto d = [](const std::vector<double>& v, size_t i, double fallback) {
        return static_cast<float>(i < v.size() && std::isfinite(v[i]) ? v[i] : fallback);
    };
    Vector3 t{d(src.translation, 0, 0), d(src.translation, 1, 0), d(src.translation, 2, 0)};
    Quaternion r{d(src.rotation, 0, 0), d(src.rotation, 1, 0), d(src.rotation, 2, 0), d(src.rotation, 3, 1)};
    Vector3 s{d(src.scale, 0, 1), d(src.scale, 1, 1), d(src.scale, 2, 1)};
    // A full matrix replaces the translation and scale read above, and the rotation too if none of
    // its first three columns has zero length.
    if (src.matrix.size() == 16) {
        const auto& m = src.matrix; // column-major
        auto col = [&](int c) { return Vector3{d(m, c * 4, 0), d(m, c * 4 + 1, 0), d(m, c * 4 + 2, 0)}; };
        Vector3 c0 = col(0), c1 = col(1), c2 = col(2);
        t = col(3);
        // The columns are the rotated axes times their scale, so their lengths are the scale: a
        // first column of (0, 0, -2) gives s.x = 2.
        s = {c0.magnitude(), c1.magnitude(), c2.magnitude()};
        if (s.x > 0 && s.y > 0 && s.z > 0) {
            // The quaternion formulas below hold only for unit columns, so the scale is divided
            // out first.
            c0 = c0 * (1 / s.x);
            c1 = c1 * (1 / s.y);
            c2 = c2 * (1 / s.z);
            // Rotation matrix (columns c0 c1 c2) to a quaternion.
            const float trace = c0.x + c1.y + c2.z;
            // With a positive trace, k is four times w and far enough from 0 to divide by. A
            // quarter turn about Y has trace 1, so k = 2.83 and both y and w come to 0.707.
            if (trace > 0) {
                float k = std::sqrt(trace + 1.0f) * 2;
                r = {(c1.z - c2.y) / k, (c2.x - c0.z) / k, (c0.y - c1.x) / k, 0.25f * k};
            } else if (c0.x > c1.y && c0.x > c2.z) {
                // Otherwise the largest diagonal entry picks the component to solve for first,
                // which keeps k away from 0. A half turn about X has trace -1, where the first
                // formula would divide by 0; here k = 4 and x = 1.
                float k = std::sqrt(1.0f + c0.x - c1.y - c2.z) * 2;
                r = {0.25f * k, (c1.x + c0.y) / k, (c2.x + c0.z) / k, (c1.z - c2.y) / k};
            } else if (c1.y > c2.z) {
                float k = std::sqrt(1.0f + c1.y - c0.x - c2.z) * 2;
                r = {(c1.x + c0.y) / k, 0.25f * k, (c2.y + c1.z) / k, (c2.x - c0.z) / k};
            } else {
                float k = std::sqrt(1.0f + c2.z - c0.x - c1.y) * 2;
                r = {(c2.x + c0.z) / k, (c2.y + c1.z) / k, 0.25f * k, (c0.y - c1.x) / k};
            }
        } else {
            // A zero-length column has no direction to recover a rotation from, so the node takes
            // unit scale and keeps the rotation read from its own field.
            s = Vector3::one();
        }
    }
    // Mirror X: a translation's x turns; a rotation keeps its x and turns y and z.
    node.position = {-t.x, t.y, t.z};
    Quaternion q{r.x, -r.y, -r.z, r.w};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Files may hold a rotation that is not quite unit length; one of all zeros cannot be
    // normalised and becomes the default Quaternion.
    node.rotation = len > 0 ? Quaternion{q.x / len, q.y / len, q.z / len, q.w / len} : Quaternion{};
    node.scale = s;
}

// The greatest number of ancestors a node may have. FromBytes refuses deeper files, and BuildNode
// stops its recursion at the same limit.
constexpr int kMaxNodeDepth = 64;

} // namespace

// Splits "meshes/car.glb#Body/1" into the file "meshes/car.glb", part "Body" and primitive 1.
// Without a number the primitive is 0, matching the mesh names FromBytes gives. The extension test
// is case-sensitive. On false the outputs may already have been written, so callers must not use
// them.
bool SplitModelPartPath(const std::string& path, std::string& file, std::string& part, size_t& primitive) {
    const auto hash = path.find('#');
    if (hash == std::string::npos) return false;
    file = path.substr(0, hash);
    if (!(file.ends_with(".glb") || file.ends_with(".gltf"))) return false;
    part = path.substr(hash + 1);
    primitive = 0;
    // Only a numeric tail after the last slash is taken as a primitive: "Wheel/left" stays whole
    // as the part name.
    if (auto slash = part.rfind('/'); slash != std::string::npos) {
        const std::string digits = part.substr(slash + 1);
        // At most five digits, so stoul cannot go out of range.
        if (!digits.empty() && digits.size() < 6 &&
            digits.find_first_not_of("0123456789") == std::string::npos) {
            primitive = static_cast<size_t>(std::stoul(digits));
            part.resize(slash);
        }
    }
    return !part.empty();
}

std::shared_ptr<Model> Model::FromBytes(const std::vector<uint8_t>& bytes, const std::string& path,
                                        std::string& error) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&SkipImage, nullptr);
    loader.SetFsCallbacks({&AssetFileExists, &AssetExpandPath, &AssetReadWholeFile, &RefuseWrite, nullptr});
    tinygltf::Model gm;
    std::string err, warn;
    const auto slash = path.find_last_of('/');
    // Buffers named by a .gltf file are looked up from here: "meshes/car.gltf" gives "meshes".
    const std::string baseDir = slash == std::string::npos ? "" : path.substr(0, slash);
    // A .glb file begins with these four bytes, so the content and not the extension decides which
    // parser runs.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    // The loader takes the length as an unsigned int; a larger size would be cut short by the cast
    // below.
    if (bytes.size() > 0xFFFFFFFFu) {
        error = "file too large";
        return nullptr;
    }
    const auto length = static_cast<unsigned>(bytes.size());
    const bool ok =
        binary ? loader.LoadBinaryFromMemory(&gm, &err, &warn, bytes.data(), length, baseDir)
               : loader.LoadASCIIFromString(&gm, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            length, baseDir);
    if (!ok) {
        error = err.empty() ? "not a glTF 2.0 file" : err;
        // Loader messages end in line breaks, which are trimmed so the text fits into one log
        // line.
        while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
            error.pop_back();
        return nullptr;
    }

    auto model = std::make_shared<Model>();
    model->path = path;
    for (size_t i = 0; i < gm.materials.size(); ++i)
        model->materials.push_back(ReadMaterial(gm.materials[i], path, i));
    for (size_t mi = 0; mi < gm.meshes.size(); ++mi) {
        const auto& src = gm.meshes[mi];
        std::string meshName = src.name.empty() ? "mesh" + std::to_string(mi) : src.name;
        std::vector<Primitive> prims;
        for (size_t pi = 0; pi < src.primitives.size(); ++pi) {
            const auto& p = src.primitives[pi];
            // The first primitive carries the bare mesh name and later ones a number: "#Body",
            // then "#Body/1".
            std::string name = path + "#" + meshName + (pi == 0 ? "" : "/" + std::to_string(pi));
            auto mesh = ReadPrimitive(gm, p, name, error);
            if (!mesh) return nullptr;
            int mat = p.material;
            if (mat >= static_cast<int>(model->materials.size())) {
                error = name + ": material " + std::to_string(mat) + " does not exist";
                return nullptr;
            }
            // Any negative index is stored as -1, meaning no material.
            prims.push_back({std::move(mesh), mat < 0 ? -1 : mat});
        }
        model->meshNames.push_back(std::move(meshName));
        model->meshes.push_back(std::move(prims));
    }
    // Each node's parent, -1 for none. It is filled while the nodes are read, then serves the
    // cycle check and the search for roots.
    std::vector<int> parents(gm.nodes.size(), -1);
    for (size_t ni = 0; ni < gm.nodes.size(); ++ni) {
        const auto& src = gm.nodes[ni];
        Node node;
        node.name = src.name.empty() ? "node" + std::to_string(ni) : src.name;
        ReadPose(src, node);
        if (src.mesh >= static_cast<int>(model->meshes.size())) {
            error = "node '" + node.name + "': mesh " + std::to_string(src.mesh) + " does not exist";
            return nullptr;
        }
        node.mesh = src.mesh;
        for (int c : src.children) {
            // Refuses a child that is out of range, is the node itself or already has a parent,
            // which also catches one listed twice. Each node thus has at most one parent, and
            // BuildNode meets no shared branches.
            if (c < 0 || static_cast<size_t>(c) >= gm.nodes.size() || static_cast<size_t>(c) == ni ||
                parents[static_cast<size_t>(c)] >= 0) {
                error = "node '" + node.name + "': child " + std::to_string(c) +
                        " does not exist or has another parent";
                return nullptr;
            }
            parents[static_cast<size_t>(c)] = static_cast<int>(ni);
            node.children.push_back(c);
        }
        model->nodes.push_back(std::move(node));
    }
    // A cycle leaves nodes whose parent chain never ends.
    for (size_t ni = 0; ni < parents.size(); ++ni) {
        int p = parents[ni], steps = 0;
        // Climbs towards the root and gives up at 65 steps. A node with 64 ancestors ends with
        // steps = 64 and passes; one inside a cycle reaches 65 and is refused.
        while (p >= 0 && steps <= kMaxNodeDepth) {
            p = parents[static_cast<size_t>(p)];
            ++steps;
        }
        if (steps > kMaxNodeDepth) {
            error = "node '" + model->nodes[ni].name + "' is part of a cycle or nested too deep";
            return nullptr;
        }
    }
    // A file that names no default scene uses its first one.
    const int sceneIndex = gm.defaultScene >= 0 ? gm.defaultScene : 0;
    if (static_cast<size_t>(sceneIndex) < gm.scenes.size()) {
        // Listed nodes that have a parent are left out, since BuildNode reaches them through that
        // parent and would otherwise build them twice.
        for (int n : gm.scenes[static_cast<size_t>(sceneIndex)].nodes)
            if (n >= 0 && static_cast<size_t>(n) < parents.size() && parents[static_cast<size_t>(n)] < 0)
                model->roots.push_back(n);
    } else {
        // Without a usable scene, every node that has no parent becomes a root.
        for (size_t ni = 0; ni < parents.size(); ++ni)
            if (parents[ni] < 0) model->roots.push_back(static_cast<int>(ni));
    }
    return model;
}

// The first mesh of that name decides: if it has too few primitives the result is null, even when
// a later mesh shares the name.
MeshPtr Model::FindMesh(const std::string& name, size_t primitive) const {
    for (size_t i = 0; i < meshNames.size() && i < meshes.size(); ++i)
        if (meshNames[i] == name) return primitive < meshes[i].size() ? meshes[i][primitive].mesh : nullptr;
    return nullptr;
}

MaterialPtr Model::FindMaterial(const std::string& name) const {
    for (const auto& m : materials)
        if (m && m->name == name) return m;
    return nullptr;
}

int Model::FindNode(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

void Model::BuildNode(int index, GameObject& parent, int depth) const {
    // A bad index or too great a depth adds nothing and reports nothing.
    if (index < 0 || static_cast<size_t>(index) >= nodes.size() || depth > kMaxNodeDepth) return;
    const Node& node = nodes[static_cast<size_t>(index)];
    auto owned = std::make_unique<GameObject>(node.name);
    // Taken before ownership moves to the parent; the object itself stays where it is on the heap,
    // so the reference holds.
    GameObject& obj = *owned;
    parent.AttachChild(std::move(owned));
    obj.transform().SetLocalPosition(node.position);
    obj.transform().SetLocalRotation(node.rotation);
    obj.transform().SetLocalScale(node.scale);
    if (node.mesh >= 0 && static_cast<size_t>(node.mesh) < meshes.size()) {
        const auto& prims = meshes[static_cast<size_t>(node.mesh)];
        for (size_t p = 0; p < prims.size(); ++p) {
            GameObject* target = &obj;
            // A single primitive is drawn by the node's own object. Several get a child each,
            // "Body/0", "Body/1" and so on, because each needs its own renderer and material.
            if (prims.size() > 1) {
                auto child = std::make_unique<GameObject>(node.name + "/" + std::to_string(p));
                target = child.get();
                obj.AttachChild(std::move(child));
            }
            auto& renderer = target->AddComponent<MeshRenderer>();
            renderer.mesh = prims[p].mesh;
            const int mat = prims[p].material;
            // Without a material the field stays null, and the renderer makes its own from its
            // colour.
            if (mat >= 0 && static_cast<size_t>(mat) < materials.size())
                renderer.materialAsset = materials[mat];
        }
    }
    for (int c : node.children)
        BuildNode(c, obj, depth + 1);
}

// Puts the scene's roots under one new object named after the file: "meshes/car.glb" gives "car",
// and an empty stem gives "Model".
std::unique_ptr<GameObject> Model::BuildTree() const {
    const auto slash = path.find_last_of('/');
    std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    stem = stem.substr(0, stem.find_last_of('.'));
    auto root = std::make_unique<GameObject>(stem.empty() ? "Model" : stem);
    for (int r : roots)
        BuildNode(r, *root, 0);
    return root;
}

Ref<GameObject> Model::Instantiate(const Model& model, GameObject* parent) {
    auto tree = model.BuildTree();
    // The tree is only a template and is destroyed when this returns. The eng:: prefix is needed
    // because the plain name would find this member function instead.
    return eng::Instantiate(*tree, parent);
}

std::shared_ptr<Model> Model::Load(const std::string& path, std::string& error) {
    // Models are few and small: each is kept once read, so every renderer naming a part shares it.
    static std::map<std::string, ModelPtr> cache;
    const std::string key = Assets::FullPath(path);
    // Callers receive the cached object itself, so a change to one of its materials shows on every
    // user of the model.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto bytes = Assets::ReadBytes(path);
    if (!bytes) {
        error = "no such file under " + Assets::Root();
        return nullptr;
    }
    auto model = FromBytes(*bytes, path, error);
    // Failures are not stored, so the next call reads the file again.
    if (model) cache[key] = model;
    return model;
}

} // namespace eng
