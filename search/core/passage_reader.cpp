#include "passage_reader.h"

#include "document_text.h"

PassageReader::PassageReader(ItemActions& actions, Deliver deliver)
    : actions_(actions), deliver_(std::move(deliver)) {}

PassageReader::~PassageReader() {
    {
        std::lock_guard hold(lock_);
        ending_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PassageReader::Request(std::uint64_t ticket, std::uint32_t agentType, std::vector<unsigned char> handle,
                            std::shared_ptr<const std::vector<std::string>> words) {
    {
        std::lock_guard hold(lock_);
        jobs_.push_back({ticket, agentType, std::move(handle), std::move(words)});
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

void PassageReader::Forget() {
    std::lock_guard hold(lock_);
    jobs_.clear();
}

void PassageReader::Run() {
    const KitSession kit;
    for (;;) {
        Job job;
        {
            std::unique_lock hold(lock_);
            changed_.wait(hold, [this] { return ending_ || !jobs_.empty(); });
            if (ending_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        std::optional<Passage> passage;
        if (const std::optional<std::string> text = actions_.ObjectText(job.agentType, job.handle))
            passage = FindPassage(*text, *job.words);
        deliver_(job.ticket, std::move(passage));
    }
}
