#pragma once
// RoomData: the record that names one room's template. Rooms are content: each room is a
// template file whose root carries a Room component, found by its resource path.
//
//   {"ResourcesLocation": "Rooms/Default"}

#include <string>

namespace Brakkon {

struct RoomData {
  /// Resource path of the room's template ("Rooms/Default" is assets/Rooms/Default.json).
  std::string ResourcesLocation;

  template <class F>
  static void DeclareFields(F& f) {
    f("ResourcesLocation", &RoomData::ResourcesLocation);
  }
};

}  // namespace Brakkon
