#pragma once
// Model: a glTF 2.0 file (".glb" or ".gltf" with embedded or neighbouring buffers) read with tinygltf:
// its named node tree, its meshes and its materials.
//
// Two ways to use one:
// - scene data names a part of it: a MeshRenderer's "mesh" field takes "models/car.glb#Body" (the glTF
//   mesh named Body; "#Body/1" is its second primitive) and its "material" field
//   "models/car.glb#Paint" (the material named Paint, shared by every renderer naming it);
// - code builds the whole node tree: `Model::Instantiate(*model, parent)` makes one GameObject per
//   node (name, local pose) with a MeshRenderer per primitive (a node whose mesh has several
//   primitives gets one child object per primitive, named "<node>/<n>").
//
// Coordinates: glTF is right-handed (+Y up, +Z forward, -X right); ours is left-handed with +X right.
// The loader mirrors X (positions, normals, rotations) and turns the triangles round, so a model
// looks the same in both. Materials: base colour factor, emissive factor, alpha mode BLEND
// (transparent), doubleSided, KHR_materials_unlit; metallic and roughness go to the floats
// "_Metallic" and "_Glossiness" (1 - roughness). Textures and images are not read. A primitive
// without normals gets smooth ones (Mesh::RecalculateNormals).
//
// Bad data never crashes: an accessor that runs past its buffer, an index past the vertices, a
// non-triangle primitive or a node cycle refuses the file with a message naming what is wrong.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace eng {

class GameObject;

class Model {
  public:
    struct Primitive {
        MeshPtr mesh;
        int material = -1; ///< index into materials; -1: the default white material
    };
    struct Node {
        std::string name;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale = Vector3::one();
        int mesh = -1;             ///< index into meshes; -1: an empty node
        std::vector<int> children; ///< indices into nodes
    };

    std::string path;                           ///< asset path ("models/car.glb")
    std::vector<std::string> meshNames;         ///< by mesh index
    std::vector<std::vector<Primitive>> meshes; ///< by mesh index
    std::vector<MaterialPtr> materials;         ///< by material index
    std::vector<Node> nodes;
    std::vector<int> roots; ///< nodes of the default scene (or every parentless node)

    /// Reads a model from the bytes of a .glb or .gltf file; `path` names it in messages and
    /// resolves neighbouring buffer files. Null with `error` on bad data.
    static std::shared_ptr<Model> FromBytes(const std::vector<uint8_t>& bytes, const std::string& path,
                                            std::string& error);

    /// The primitive `primitive` of the mesh named `name`, or null.
    MeshPtr FindMesh(const std::string& name, size_t primitive = 0) const;
    /// The material named `name`, or null.
    MaterialPtr FindMaterial(const std::string& name) const;
    /// Index of the first node named `name`, or -1.
    int FindNode(const std::string& name) const;

    /// A template tree of the model (never live): one root object named after the file holding the
    /// root nodes. Copy it with eng::Instantiate, or use Instantiate below.
    std::unique_ptr<GameObject> BuildTree() const;
    /// A live copy of the tree under `parent` (nullptr: a root of the active scene), woken at once.
    static Ref<GameObject> Instantiate(const Model& model, GameObject* parent = nullptr);

    /// The model at an asset path (loaded once and kept), or null with `error`.
    static std::shared_ptr<Model> Load(const std::string& path, std::string& error);

  private:
    void BuildNode(int index, GameObject& parent, int depth) const;
};
using ModelPtr = std::shared_ptr<Model>;

/// Splits "models/car.glb#Body/1" into the file, the part name and the primitive number. False when
/// `path` names no part of a model file.
bool SplitModelPartPath(const std::string& path, std::string& file, std::string& part, size_t& primitive);

namespace detail {
template <>
struct AssetLoader<Model> {
    static std::shared_ptr<Model> Load(const std::string& path, std::string& error) {
        return Model::Load(path, error);
    }
    static std::string PathOf(const Model& m) { return m.path; }
};
} // namespace detail

} // namespace eng
