// A whole check of every volume of a set's newest version, as the command executor
// drives the checker: what the restore tests over sets ask of the checker.
#pragma once

#include <functional>
#include <string>

struct NewestVersionCheck {
    unsigned long result = 0;   // the run's result, or the first refusal before it
    unsigned long versions = 0; // how many versions the checker lists
    std::wstring text;          // the run's last progress text
};

// prompts, when given, counts the disc and file prompts, each refused.
NewestVersionCheck CheckNewestVersion(std::wstring path, int* prompts = nullptr);

// The checker's requests (a disc or a file, with the message's record), answered on
// the run's thread as answer says: 0 when what it asks for is there now.
using CheckPromptAnswer = std::function<unsigned long(unsigned long message, void* data)>;
// The same check, each request answered by answer.
NewestVersionCheck CheckNewestVersionAnswering(std::wstring path, const CheckPromptAnswer& answer);
