#pragma once
// MeshRenderer: draws a mesh with a material at its object's pose.
//
// Scene data gives the mesh ("box", "cylinder", "sphere", "plane", "quad" or "meshes/x.obj") and
// either a material file ("materials/Road.json", shared by every renderer naming it) or just a
// `color` and `texture`, from which the renderer makes its own material. Renderers that share mesh and
// material are drawn together in one instanced draw.
//
//   renderer.sharedMaterial()        the material in use (shared: a change shows on every user)
//   renderer.material()              this renderer's own copy, made on first call (then unshared)
//   renderer.SetMesh(mesh)           a mesh built in code (a road ribbon)
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace eng {

class Texture2D;

class MeshRenderer : public Behaviour {
    COMPONENT(MeshRenderer)
  public:
    // Scene-set.
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> materialAsset; ///< scene field "material"
    Color color = Color::white();            ///< used when no material is given
    std::shared_ptr<Texture2D> texture;      ///< used when no material is given
    bool castShadows = true;                 ///< drawn into the sun's shadow map (off for terrain)
    bool receiveShadows = true;              ///< darkened where the sun's shadow falls (off: cheaper)

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    ~MeshRenderer() override;

    /// The material drawn with (never null after Awake).
    const std::shared_ptr<Material>& sharedMaterial();
    void SetSharedMaterial(std::shared_ptr<Material> m);
    /// This renderer's own material: copied from the shared one on first call.
    Material& material();
    void SetMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }

    static const std::vector<MeshRenderer*>& allRenderers();

  private:
    void EnsureMaterial();
    std::shared_ptr<Material> m_material;
    bool m_ownMaterial = false;
};

} // namespace eng
