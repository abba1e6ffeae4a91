/*
 * Gives tests a text trace of hook calls: each hook appends its label and name to one list, so
 * list order is call order across components. Tests must clear the list between phases.
 */
#pragma once
// A component that writes every life-cycle call it receives into a shared journal.

#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace engine::testing {

struct Journal {
  std::vector<std::string> lines;
  void Add(const std::string& s) { lines.push_back(s); }
  void Clear() { lines.clear(); }
};

inline Journal gJournal;

class Recorder : public Component {
  BRAKKON_COMPONENT(Recorder)
 public:
  // Read at each call: a label set after AddComponent comes too late for an Awake already
  // journalled as "r".
  std::string label = "r";

  void Awake() override { gJournal.Add(label + ":Awake"); }
  void OnEnable() override { gJournal.Add(label + ":OnEnable"); }
  void Start() override { gJournal.Add(label + ":Start"); }
  void Update() override { gJournal.Add(label + ":Update"); }
  void FixedUpdate() override { gJournal.Add(label + ":FixedUpdate"); }
  void LateUpdate() override { gJournal.Add(label + ":LateUpdate"); }
  void OnDisable() override { gJournal.Add(label + ":OnDisable"); }
  void OnDestroy() override { gJournal.Add(label + ":OnDestroy"); }

  // Copies of a template journal under the template's label, from their Awake on.
  template <class F>
  static void DeclareFields(F& f) {
    f("label", &Recorder::label);
  }
};

/// A component with no per-frame work.
class Quiet : public Component {
  BRAKKON_COMPONENT(Quiet)
};

}  // namespace engine::testing
