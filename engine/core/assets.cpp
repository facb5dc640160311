/*
 * Looks up named assets and material slots, with fallbacks for missing ones. The library owns its
 * assets through unique_ptr, so the raw pointers it hands out are borrowed and must not be
 * deleted.
 */
#include "engine/core/assets.h"

namespace kerb {

const char* ToString(MeshShapeKind kind) {
    switch (kind) {
        case MeshShapeKind::Box:
            return "box";
        case MeshShapeKind::Cylinder:
            return "cylinder";
        case MeshShapeKind::Wedge:
            return "wedge";
        case MeshShapeKind::Arrow:
            return "arrow";
        case MeshShapeKind::Sphere:
            return "sphere";
    }
    return "box";
}

const char* ToString(AssetKind kind) {
    switch (kind) {
        case AssetKind::Material:
            return "material";
        case AssetKind::Texture:
            return "texture";
        case AssetKind::Sprite:
            return "sprite";
        case AssetKind::Mesh:
            return "mesh";
        case AssetKind::AudioClip:
            return "sound";
    }
    return "asset";
}

Color Material::GetColor(std::string_view slot) const {
    // Uses find, not operator[], so asking for a missing slot does not create it and HasSlot stays
    // truthful.
    auto it = colors.find(slot);
    return it == colors.end() ? Color::White() : it->second;
}

Texture* Material::GetTexture(std::string_view slot) const {
    auto it = textures.find(slot);
    return it == textures.end() ? nullptr : it->second;
}

Vec2 Material::GetTextureOffset(std::string_view slot) const {
    auto it = offsets.find(slot);
    return it == offsets.end() ? Vec2(0) : it->second;
}

bool Material::HasSlot(std::string_view slot) const {
    return colors.count(slot) || textures.count(slot) || offsets.count(slot);
}

Asset* AssetLibrary::Find(AssetKind kind, std::string_view name) const {
    // The kind's number is the index, so table_ needs as many entries as AssetKind has values.
    auto& t = table_[int(kind)];
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second.get();
}

Material* AssetLibrary::CopyMaterial(const Material& m) {
    // Copies stay out of table_, so Find and Names do not see them and repeated names cannot
    // clash. Growth of the vector moves the owning pointers, not the materials.
    copies_.push_back(std::make_unique<Material>(m, m.name() + " (Instance)"));
    return copies_.back().get();
}

std::vector<std::string> AssetLibrary::Names(AssetKind kind) const {
    std::vector<std::string> out;
    // The map is ordered by key, so names come out sorted, not in the order they were added.
    for (auto& [name, a] : table_[int(kind)])
        out.push_back(name);
    return out;
}

}  // namespace kerb
