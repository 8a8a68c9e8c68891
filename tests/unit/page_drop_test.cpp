// The scripts that hand files dropped on or pasted into a page that is not local to it: names and types as
// script-safe data, bytes whole, coordinates as numbers.
#include <gtest/gtest.h>

#include <limits>

#include "bridge/page_drop.hpp"

namespace corvanta::bridge {
namespace {

TEST(PageDrop, FilesAndPlaceAreDataInTheScript) {
    const struct {
        std::vector<DroppedFile> files;
        double x, y;
        std::vector<std::string> holds;
    } cases[] = {
        {{{"notes.txt", "text/plain", "hi"}}, 10, 20.5,
         {R"([["notes.txt","text/plain","aGk="]])", "clientX = 10.00, clientY = 20.50"}},
        // A name cannot end the string or the script.
        {{{"a\"];alert(1);//\u2028</script>.txt", "", std::string("\0\xff", 2)}}, 0, 0,
         {R"([["a\"];alert(1);//\u2028</script>.txt","","AP8="]])"}},
        {{{"a", "", ""}, {"b", "image/png", "xyz"}}, -1, std::numeric_limits<double>::infinity(),
         {R"([["a","",""],["b","image/png","eHl6"]])", "clientX = -1.00, clientY = 0.00"}},
    };
    for (const auto& c : cases) {
        const std::string script = page_drop_script(c.files, c.x, c.y);
        for (const std::string& part : c.holds) EXPECT_NE(script.find(part), std::string::npos) << part << "\n" << script;
    }
}

TEST(PageDrop, PastedImageIsTheOneFileOfAPasteEvent) {
    const std::string script = page_paste_script({"image.png", "image/png", "\x89PNG"});
    EXPECT_NE(script.find(R"([["image.png","image/png","iVBORw=="]])"), std::string::npos) << script;
    EXPECT_NE(script.find("new ClipboardEvent(\"paste\""), std::string::npos) << script;
}

}  // namespace
}  // namespace corvanta::bridge
