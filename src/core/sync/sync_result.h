#pragma once

#include <ostream>

namespace tpos {

// What one synchronisation run did; screens colour their messages by failed and conflicts.
struct SyncResult {
    int pushed = 0;    // queue entries the server accepted
    int pulled = 0;    // elements of the pulled "changes" list; 0 when the pull failed
    int failed = 0;    // entries that failed, plus one each for a failed pull and context reload
    int conflicts = 0; // entries the server answered with a conflict

    SyncResult& operator+=(const SyncResult& other) {
        pushed += other.pushed;
        pulled += other.pulled;
        failed += other.failed;
        conflicts += other.conflicts;
        return *this;
    }
    friend bool operator==(const SyncResult&, const SyncResult&) = default;
    friend std::ostream& operator<<(std::ostream& out, const SyncResult& r) {
        return out << "{pushed " << r.pushed << ", pulled " << r.pulled << ", failed " << r.failed
                   << ", conflicts " << r.conflicts << "}";
    }
};

} // namespace tpos
