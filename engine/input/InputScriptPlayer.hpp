#pragma once
// Plays an InputScript into the Input service, frame by frame, as a source of the InputSystem.
#include <vector>

#include "engine/input/InputScript.hpp"
#include "engine/input/InputSource.hpp"

namespace zl {

class InputScriptPlayer : public InputSource {
 public:
  explicit InputScriptPlayer(InputScript script) : script_(std::move(script)), applied_(script_.events().size()) {}

  void feed(Input& input, const InputFrame& frame) override;
  bool finished() const;  // every event applied and every hold let go
  const InputScript& script() const { return script_; }

 private:
  struct Release {
    bool isKey = true;
    Key key = Key::None;
    std::string axis;
    double atTime = 0;     // let go in the first frame whose time reaches it, or
    uint64_t atFrame = 0;  // in this frame (taps)
  };
  bool due(const InputScriptEvent& e, const InputFrame& f) const;
  void apply(Input& input, const InputScriptEvent& e, const InputFrame& f);

  InputScript script_;
  std::vector<bool> applied_;
  size_t firstPending_ = 0;
  std::vector<Release> releases_;
};

}  // namespace zl
