#pragma once
// The progress the long buffer operations report through: a window in the program, nothing in tools
// and tests. Counts are the callers' own (blocks, percent).
#include <cstdint>
#include <string>

class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetMax(uint64_t max) = 0;
    virtual void SetPosition(uint64_t position) = 0;
    virtual void Step() = 0;    // one on, never past max - 1
    virtual void Finish() = 0;  // the full bar, shown briefly
    virtual void Show() = 0;
    virtual void Close() = 0;
    // Called often during long work that moves no bar: lets the window keep the program painted.
    virtual void KeepAlive() {}
};

class NullProgress : public Progress {
public:
    void SetCaption(const std::string&) override {}
    void SetMax(uint64_t) override {}
    void SetPosition(uint64_t) override {}
    void Step() override {}
    void Finish() override {}
    void Show() override {}
    void Close() override {}
};

// Passes only the keep-alive on: for work inside a window whose bar counts something else.
class PaintOnly : public NullProgress {
public:
    explicit PaintOnly(Progress& inner) : inner_(inner) {}
    void SetPosition(uint64_t) override { inner_.KeepAlive(); }
    void Step() override { inner_.KeepAlive(); }
    void KeepAlive() override { inner_.KeepAlive(); }

private:
    Progress& inner_;
};

// The shared instance for callers that show no progress.
Progress& NoProgress();

// Shows a count-style window for a scope and closes it however the scope ends.
class ProgressScope {
public:
    ProgressScope(Progress& progress, const std::string& caption, uint64_t max);
    ~ProgressScope() { progress_.Close(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    Progress& operator*() { return progress_; }
    Progress* operator->() { return &progress_; }

private:
    Progress& progress_;
};
