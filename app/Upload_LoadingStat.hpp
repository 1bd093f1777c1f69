#pragma once
// The loading record: when the loading screen starts, posts who plays which build on which platform with
// which quality to the statistics server, once, with no retry; the reply or the error goes to the log.
#include "core/Zephlan.hpp"
#include "engine/loop/Task.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class GlobalVariables;

class Upload_LoadingStat : public Component {
 public:
  static constexpr const char* kPath = "/Zephlan/ajax/Submit_LoadingStat.aspx";

  ObjectRef globalVariables;
  Ref<GlobalVariables> globalVariablesScript;
  bool hasUploaded = false;  // the record's task is over: answered, failed, or nothing to send

  void onStart() override;

  // The record's body for the given shared state, fields in their order.
  static std::string recordBody(const GlobalVariables& gv);

  static void reflect(TypeBuilder<Upload_LoadingStat>& t);

 private:
  Task upload();
};

}  // namespace zephlan
