#pragma once
// The log book on the home screen: past flights, newest first (date, duration, distance, highest point),
// the chosen one's barogram and track, and a button that flies it again as a replay in its own window.
#include <string>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "flightlog/LogBook.hpp"

namespace zl {
class Text;
class UiPicture;
}  // namespace zl

namespace zephlan {

class LogBookPanel : public Component {
 public:
  ObjectRef panel_LogBook;
  ObjectRef panel_HomeScreen;  // hidden while the log book is open
  Ref<Text> text_Entries;
  Ref<Text> text_Selected;
  Ref<UiPicture> picture_Barogram;
  Ref<UiPicture> picture_Track;
  std::string folderName = "flights";  // as the flight recorder's
  int visibleEntries = 8;

  int selectedIndex = 0;  // 0 = the newest flight
  int entryCount = 0;

  void onStart() override;

  // Bound to the home screen's buttons.
  void open();
  void close();
  void selectPrevious();  // an older flight
  void selectNext();      // a newer one
  void replaySelected();

  static void reflect(TypeBuilder<LogBookPanel>& t);

 private:
  void refresh();
  std::vector<LogBookEntry> entries_;  // newest first
};

}  // namespace zephlan
