#pragma once
// What a test leaves alive: instances of the host test classes, the host
// objects made for scripts (wrapped subclasses), the bridge's live
// associations and the host objects they link, its by-reference boxes and
// records, and the interpreter's objects. A fixture counts when its test starts and again when it
// ends, and the test fails when something is left over.
//
// Host objects and links are counted exactly: after the engine has gone,
// every one a test made must have gone too. The interpreter keeps caches,
// interned names and whatever a test stored at module level or imported, so
// its counts are compared with a tolerance: they catch a leak per call of
// something a test repeats (a reference lost on every event, every
// conversion), never a single object.

#include "bridge/LiveObjects.h"
#include "bridge/PyRecords.h"
#include "bridge/PyVarArg.h"
#include "bridge/WrappedSubclass.h"
#include "engine/PythonEngine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pyhost::testing {

/// Base of the host test classes: counts their live instances, all classes
/// together.
struct TCounted {
    static inline int Live = 0; ///< instances alive now
    TCounted() noexcept { ++Live; }
    TCounted(const TCounted&) noexcept { ++Live; }
    TCounted& operator=(const TCounted&) noexcept = default;
    ~TCounted() { --Live; }
};

/// The counts of one moment.
struct TLiveCounts {
    int Host = 0;            ///< live instances of the counted host test classes
    std::size_t Assocs = 0;  ///< live associations of the bridge
    std::size_t Linked = 0;  ///< live host objects an association links
    std::size_t Wrapped = 0; ///< live wrapped-subclass objects (linked or not)
    std::size_t Boxes = 0;   ///< live by-reference boxes (0 once their type is gone)
    std::size_t Records = 0; ///< live point and rectangle records (0 once their types are gone)
    long long PyObjects =
        -1; ///< objects the collector tracks after a collection; -1: no interpreter
    long long PyBlocks =
        -1; ///< blocks the interpreter's own allocator holds (0 under PYTHONMALLOC=malloc)

    /// The host counts, and the interpreter's when `engine` runs one. Takes
    /// the interpreter's after a full collection, so only what is still
    /// referenced is counted; leaves no error and no name behind.
    static TLiveCounts Take(TPythonEngine* engine) {
        TLiveCounts counts;
        counts.Host = TCounted::Live;
        counts.Assocs = TLiveObjects::AssocCount();
        counts.Linked = TLiveObjects::HostCount();
        counts.Wrapped = TWrappedSubclass::LiveCount();
        counts.Boxes = gPyVarArgType ? gPyVarArgType->InstanceCount() : 0;
        counts.Records = (gPyPointType ? gPyPointType->InstanceCount() : 0) +
                         (gPyRectType ? gPyRectType->InstanceCount() : 0);
        if (engine && engine->Initialized()) {
            const std::string text =
                engine->EvalStringAsStr("(lambda gc, sys: (gc.collect(), len(gc.get_objects()), "
                                        "sys.getallocatedblocks())[1:])"
                                        "(__import__('gc'), __import__('sys'))");
            long long objects = -1, blocks = -1;
            if (std::sscanf(text.c_str(), "(%lld, %lld)", &objects, &blocks) == 2) {
                counts.PyObjects = objects;
                counts.PyBlocks = blocks;
            }
        }
        return counts;
    }
};

/// How much the interpreter's counts may grow over one test that imports
/// modules of the standard library (`traceback` alone brings about 2,000
/// objects); a fixture whose tests import nothing passes smaller figures.
inline constexpr long long kPyObjectTolerance = 5000;
inline constexpr long long kPyBlockTolerance = 25000;

/// Fails the test when the host counts of `end` exceed those of `start`.
inline void ExpectNoHostLeaks(const TLiveCounts& start, const TLiveCounts& end) {
    EXPECT_LE(end.Host, start.Host) << "host objects leaked";
    EXPECT_LE(end.Assocs, start.Assocs) << "associations leaked";
    EXPECT_LE(end.Linked, start.Linked) << "links to host objects leaked";
    EXPECT_LE(end.Wrapped, start.Wrapped) << "host objects made for scripts leaked";
    EXPECT_LE(end.Boxes, start.Boxes) << "by-reference boxes leaked";
    EXPECT_LE(end.Records, start.Records) << "records leaked";
}

/// Fails the test when the interpreter's counts grew from `start` to `end`
/// by more than the tolerance (nothing is compared unless both were taken).
inline void ExpectNoPythonLeaks(const TLiveCounts& start, const TLiveCounts& end,
                                long long objectTolerance = kPyObjectTolerance,
                                long long blockTolerance = kPyBlockTolerance) {
    if (start.PyObjects < 0 || end.PyObjects < 0) return;
    EXPECT_LE(end.PyObjects - start.PyObjects, objectTolerance) << "interpreter objects leaked";
    EXPECT_LE(end.PyBlocks - start.PyBlocks, blockTolerance) << "interpreter memory blocks leaked";
    if (std::getenv("PYHOST_REPORT_LIVE_COUNTS"))
        std::fprintf(stderr, "live counts grew by %lld objects, %lld blocks\n",
                     end.PyObjects - start.PyObjects, end.PyBlocks - start.PyBlocks);
}

} // namespace pyhost::testing
