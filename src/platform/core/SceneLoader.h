#pragma once
// Scenes and prefabs as JSON.
//
//   { "objects": [ { "id": 1, "name": "Canvas", "tag": "Untagged", "active": true,
//                    "transform": { "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1] },
//                    "components": [ { "type": "LevelLoader", "id": 2, "enabled": true,
//                                      "garageName": "Garage", "Levels": [ {"ref": 5} ] } ],
//                    "children": [ ... ] },
//                  { "prefab": "prefabs/TestCar.json", "name": "Car", "transform": { ... } } ] }
//
// Ids are local to the file and shared by objects and components. A reference is {"ref": id} (an
// object, or a component: a component field given an object takes its first component of the type)
// or null. Assets are paths relative to assets/. Enums are names, vectors arrays of numbers, colours
// [r, g, b] or [r, g, b, a] (0..1). A transform entry may name its type ("RectTransform").
// Bad data (malformed JSON, unknown class or field, a wrong type, a dangling reference, a prefab
// that includes itself) is refused with one SceneDataError naming the file, the object path, the
// component, the field and the reason.
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/GameObject.h"

namespace eng {

class SceneDataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Scene;

class SceneLoader {
  public:
    /// Builds the objects of `json` (from `file`, for messages) into `scene` as roots. Nothing is
    /// woken. Throws SceneDataError.
    /// The objects a file built are kept (unwoken; the last two files), so loading the same text
    /// again copies them instead of reading the JSON.
    static void LoadInto(Scene& scene, const std::string& json, const std::string& file);
    /// The same for a scene file under the assets: when the file is unchanged since it was built
    /// (same identity, size and time), it is not read again. Throws std::runtime_error when missing.
    static void LoadFileInto(Scene& scene, const std::string& file);
    /// Works for about `budget` on the copy of the last loaded scene kept ready for its next load;
    /// the runtime calls it at the end of every frame but that of a load.
    static void PrepareCopies(std::chrono::nanoseconds budget);
    /// Drops the kept scenes (and the assets they hold); the runtime does at its end.
    static void ForgetBuiltScenes();
    /// Builds a prefab file into a detached template tree (one root object).
    static std::unique_ptr<GameObject> LoadPrefab(const std::string& json, const std::string& file);

    /// Field values of a component as JSON (debug dumps, copies).
    static nlohmann::json DumpFields(Component& c);
};

} // namespace eng
