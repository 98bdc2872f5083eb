// Messages the user must see, shown by the user interface; tests capture them.
#pragma once

#include <string>

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageAnswer { Ok, Yes, No, Cancel };

class MessageBoxHost {
public:
    virtual ~MessageBoxHost() = default;
    virtual MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons,
                                      MessageIcon icon) = 0;
};
