// The app's text tables (the global `T`): every shown text that is not drawn into the art,
// looked up by table, language key and a number counted from 1.
//
//   Texts texts;
//   alert(texts.text("m_alerts", "ru", 20), texts.text("m_alerts", "ru", 21), {"OK", "Cancel"});
//   int fact = random(1, texts.count("adv_h", "ru"));
//
// The tables are compiled in and read-only. A missing table, language or number gives an
// empty text rather than a failure, so a caller can always show what it gets.
#pragma once

#include <cstddef>
#include <string>

namespace lumetta {

class Texts {
public:
    std::string text(const std::string& table, const std::string& language, int number) const;
    std::size_t count(const std::string& table, const std::string& language) const;
};

} // namespace lumetta
