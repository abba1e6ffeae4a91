#pragma once
// RagdollBodyPart: a marker on a body part; it has no behaviour.

#include "engine/core/component.h"

namespace Brakkon {

class RagdollBodyPart : public engine::Component {
  BRAKKON_COMPONENT(RagdollBodyPart)
};

}  // namespace Brakkon
