#pragma once

#include <QStringList>

namespace tpos::faults {

// The driver process of the compaction crash tests (--compaction-driver <folder> <mode>): seeds a
// large encrypted box in <folder>, writes it again so that its compaction starts on a worker, and
// holds the worker's copy at its first write. Meanwhile it replaces a record, removes one and adds
// one, flushes, and prints "written". Then, by mode:
// - "hold": keeps the copy held until the process is killed;
// - "power-cut <n>": lets the copy go with the box files behind a power-cut layer (durable state in
//   <folder>/../durable) and cuts the power before the n-th sync from then on; when the compaction
//   lands first, prints "landed" and ends, the power cut then being the end of the process.
int runCompactionDriver(const QStringList& arguments);

// What the driver's box holds once every write it printed "written" for is kept; empty when so.
QStringList compactionDriverViolations(const QString& folder);

} // namespace tpos::faults
