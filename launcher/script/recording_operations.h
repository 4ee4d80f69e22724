// A stand-in for the Launcher operations, linked into the interpreter's tests in place of
// the real ones. Every call is recorded as one line of text, for example
//   findJVM(1, 0)   launch("my jvm", 5)   installJVM(2)
// and a test may react to a call, to set the variables that the real operation would set or
// to fail the way it would.
#ifndef LAUNCHER_SCRIPT_RECORDING_OPERATIONS_H
#define LAUNCHER_SCRIPT_RECORDING_OPERATIONS_H

#include <functional>
#include <string>
#include <vector>

namespace recording_operations {

using Reaction = std::function<void(const std::string& call)>;

// The calls since the last reset, in order.
const std::vector<std::string>& calls();

// Runs after a call has been recorded; may throw.
void setReaction(Reaction reaction);

// Forgets the calls and the reaction.
void reset();

}  // namespace recording_operations

#endif
