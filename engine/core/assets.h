#pragma once
// Named resources: materials, textures, pictures, meshes and sound clips. They live for
// the whole run in the world's asset table; scene data and the logic refer to them by name.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace kerb {

enum class AssetKind { Material, Texture, Sprite, Mesh, AudioClip };
const char* ToString(AssetKind kind);

class Asset {
  public:
    Asset(AssetKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    virtual ~Asset() = default;
    AssetKind kind() const { return kind_; }
    const std::string& name() const { return name_; }

  private:
    AssetKind kind_;
    std::string name_;
};

class Texture : public Asset {
  public:
    static constexpr AssetKind kKind = AssetKind::Texture;
    explicit Texture(std::string name) : Asset(kKind, std::move(name)) {}
};

// How a sprite is drawn: the game ships no pictures, so each is a coloured shape.
enum class SpriteShapeKind { Rect, Rounded, Circle, Ring, Arrow };
struct SpriteShape {
    SpriteShapeKind kind = SpriteShapeKind::Rounded;
    Color color = Color::White();  // multiplied by the image's own colour
    Color border{0, 0, 0, 0};
    float borderWidth = 0;  // pixels
    float radius = 12;      // corner radius of a rounded box, pixels
};

// One layer of a sprite drawn as several shapes (a padlock: shackle, body, keyhole).
struct SpritePart {
    SpriteShape shape;
    Vec2 min{0}, max{1};  // the part's box, as fractions of the image's box (y up)
    float angle = 0;      // degrees about the part's centre, before the image's own turn
};

// A picture shown by UI images.
class Sprite : public Asset {
  public:
    static constexpr AssetKind kKind = AssetKind::Sprite;
    explicit Sprite(std::string name) : Asset(kKind, std::move(name)) {}
    SpriteShape shape;
    std::vector<SpritePart> parts;  // drawn instead of `shape` when given, the first lowest
    bool declared = false;          // its look came from the asset table (else a white box)
};

// A shape a mesh is drawn with, declared in the asset table. Every shape fills the box
// `size` around `offset` (a wedge rises toward +z, an arrow points to +z,
// a cylinder's axis is `axis`).
enum class MeshShapeKind { Box, Cylinder, Wedge, Arrow, Sphere };
const char* ToString(MeshShapeKind kind);

struct MeshShape {
    MeshShapeKind kind = MeshShapeKind::Box;
    Vec3 size{1};
    Vec3 offset{0};  // centre of the shape from the object's origin
    int axis = 1;    // cylinder axis: 0 x, 1 y, 2 z
};

class Mesh : public Asset {
  public:
    static constexpr AssetKind kKind = AssetKind::Mesh;
    explicit Mesh(std::string name) : Asset(kKind, std::move(name)) {}
    // Declared in the asset table: one shape, or the parts of a compound (a car body with
    // its cabin). Empty: drawn as a unit box.
    std::vector<MeshShape> parts;
    bool hasShape() const { return !parts.empty(); }
};

// How a clip sounds: the game ships no sound files, so each clip is synthesised from a
// tone (or noise) sweeping from one frequency to another under an envelope.
enum class Waveform { Sine, Square, Triangle, Saw, Noise };
struct SoundShape {
    Waveform wave = Waveform::Sine;
    float frequency = 440;     // Hz at the start
    float frequencyEnd = 440;  // Hz at the end of the clip
    float volume = 0.5f;       // 0..1
    float attack = 0.01f;      // seconds to full volume
    float decay = 0.05f;       // seconds down to the sustain level
    float sustain = 0.8f;      // level, 0..1
    float release = 0.05f;     // seconds to silence at the end
};

class AudioClip : public Asset {
  public:
    static constexpr AssetKind kKind = AssetKind::AudioClip;
    AudioClip(std::string name, float length = 1.0f)
        : Asset(kKind, std::move(name)), length(length) {}
    float length;  // seconds
    SoundShape sound;
};

// Named colour, texture and texture-offset slots ("_Color", "_MainTex", "_Illum").
class Material : public Asset {
  public:
    static constexpr AssetKind kKind = AssetKind::Material;
    explicit Material(std::string name) : Asset(kKind, std::move(name)) {}
    Material(const Material& other, std::string name)
        : Asset(kKind, std::move(name)),
          colors(other.colors),
          textures(other.textures),
          offsets(other.offsets),
          mesh(other.mesh) {}

    Color GetColor(std::string_view slot = "_Color") const;
    void SetColor(std::string_view slot, Color c) { colors[std::string(slot)] = c; }
    void SetColor(Color c) { SetColor("_Color", c); }
    Texture* GetTexture(std::string_view slot = "_MainTex") const;
    void SetTexture(std::string_view slot, Texture* t) { textures[std::string(slot)] = t; }
    Vec2 GetTextureOffset(std::string_view slot) const;
    void SetTextureOffset(std::string_view slot, Vec2 o) { offsets[std::string(slot)] = o; }
    bool HasSlot(std::string_view slot) const;

    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, Texture*, std::less<>> textures;
    std::map<std::string, Vec2, std::less<>> offsets;
    // Drawn for a renderer of this material that has no mesh filter (lamps, shadows, the
    // road plane); nullptr: such a renderer is not drawn.
    Mesh* mesh = nullptr;
};

class AssetLibrary {
  public:
    // The asset of that kind and name, or nullptr.
    Asset* Find(AssetKind kind, std::string_view name) const;
    template <class T>
    T* Find(std::string_view name) const {
        return static_cast<T*>(Find(T::kKind, name));
    }
    // Adds an asset; an existing one of the same kind and name is returned instead.
    template <class T, class... Args>
    T* Add(std::string name, Args&&... args) {
        if (auto* existing = Find<T>(name)) return existing;
        auto owned = std::make_unique<T>(name, std::forward<Args>(args)...);
        T* raw = owned.get();
        table_[int(T::kKind)].emplace(std::move(name), std::move(owned));
        return raw;
    }
    // Unnamed copies (a renderer's own material) are owned here too, so references stay valid.
    Material* CopyMaterial(const Material& m);
    std::vector<std::string> Names(AssetKind kind) const;

  private:
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> table_[5];
    std::vector<std::unique_ptr<Material>> copies_;
};

}  // namespace kerb
