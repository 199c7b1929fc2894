/*
 * Reads a message for fixed partition sentences and gives each partition the claim made of it;
 * partitions never matched stay kClaimUnsaid.
 */
#include "TargetStateClaims.h"

#include <regex>

std::vector<int> ClaimsOf(const std::string& text, size_t partitions)
{
    std::vector<int> claims(partitions, kClaimUnsaid);
    const struct {
        const char* pattern;
        int claim;
    } sentences[] = {
        {"[Pp]artition (\\d+) holds its (?:cloned|restored) volume", kClaimItsVolume},
        {"[Pp]artitions (\\d+) to (\\d+) hold their (?:cloned|restored) volumes", kClaimItsVolume},
        {"[Pp]artition (\\d+) holds no usable volume", kClaimNoVolume},
        {"[Pp]artition (\\d+) is empty", kClaimEmpty},
        {"[Pp]artitions (\\d+) to (\\d+) are empty", kClaimEmpty},
    };
    // Patterns run in table order, not text order: after "partitions 1 to 3 hold their restored
    // volumes" and "partition 2 is empty", partition 2 ends as kClaimEmpty.
    for (const auto& sentence : sentences) {
        const std::regex pattern(sentence.pattern);
        for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m) {
            const size_t first = std::stoul((*m)[1]);
            const size_t last = (*m)[2].matched ? std::stoul((*m)[2]) : first;
            // Numbers outside 1..partitions are skipped, and a reversed range such as 5 to 3 sets
            // nothing.
            for (size_t p = first; p <= last && p >= 1 && p <= partitions; ++p)
                claims[p - 1] = sentence.claim;
        }
    }
    return claims;
}
