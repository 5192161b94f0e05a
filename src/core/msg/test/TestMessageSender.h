#pragma once

// Bulk test traffic: many messages with attachments, sent through the
// message manager in batches. A developer entry point; the benchmarks use it
// as their load.

#include "core/msg/message/Attachment.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tesvara {

class TestMessageSender {
public:
    struct Run {
        const char* prefix;
        int contacts;
        int messages;
        int attachmentsPerMessage;
    };
    // The seven canned runs, from "foo_" (2 messages) to "test10000_"
    // (50,000 messages).
    static const std::vector<Run>& runs();
    // Makes a sender and performs the run.
    static void perform(const Run& run);

    // Fills the three canned attachments.
    TestMessageSender();

    // `messages` messages to `contacts` generated addresses, each with
    // `attachmentsPerMessage` attachments, sent two at a time; an odd last
    // message goes alone.
    void sendTestMessages(int contacts, int messages, int attachmentsPerMessage, const std::string& prefix);

private:
    std::vector<Attachment> attachments_;
    size_t batchSize_;
};

} // namespace tesvara
