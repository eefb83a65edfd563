/*
 * Gives an object its mesh and material, keeps the enabled renderers in a LiveList, and creates
 * the material lazily from the asset or from colour and texture.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/image/Texture2D.h"
#include "platform/render/LiveList.h"

namespace eng {

REGISTER_COMPONENT(MeshRenderer)

void MeshRenderer::Fields(FieldVisitor& v) {
    v(FIELD(mesh));
    v("material", materialAsset);
    v(FIELD(color));
    v(FIELD(texture));
    v(FIELD(castShadows));
    v(FIELD(receiveShadows));
}

void MeshRenderer::Awake() {
    EnsureMaterial();
}
void MeshRenderer::OnEnable() {
    LiveList<MeshRenderer>::Add(this);
}
void MeshRenderer::OnDisable() {
    LiveList<MeshRenderer>::Remove(this);
}
MeshRenderer::~MeshRenderer() {
    LiveList<MeshRenderer>::Remove(this);
}
const std::vector<MeshRenderer*>& MeshRenderer::allRenderers() {
    return LiveList<MeshRenderer>::items();
}

// Runs its choice once: later edits to color, texture or materialAsset have no effect while
// m_material is set.
void MeshRenderer::EnsureMaterial() {
    if (m_material) return;
    if (materialAsset) {
        m_material = materialAsset;
        m_ownMaterial = false;
        return;
    }
    m_material = std::make_shared<Material>();
    m_material->color = color;
    m_material->mainTexture = texture;
    m_ownMaterial = true;
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() {
    EnsureMaterial();
    return m_material;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    m_material = std::move(m);
    m_ownMaterial = false;
    // A null argument falls back here to the asset, or to a new material made from color and
    // texture.
    EnsureMaterial();
}

Material& MeshRenderer::material() {
    EnsureMaterial();
    if (!m_ownMaterial) {
        // Cloning first keeps the caller's edits off the other users of the shared material.
        m_material = m_material->Clone();
        m_ownMaterial = true;
    }
    return *m_material;
}

} // namespace eng
