// The native method tables: the methods the VOK machine implements itself, numbered
// by their position in the table in use.
//
// Two tables exist: the standard one (brelk/core, kept in protocol/NativeMethods.h,
// which the simulated module's dispatch reads too) and the alternative one
// (tindle/core), which replaces it for the rest of the process once a link runs with
// debugLMNative set. Rows named "page" with an empty method name take a number and
// match no method. Descriptors are never compared. The table in use is process-wide;
// selecting it is safe from any thread.
#pragma once

#include "NativeMethods.h"

#include <span>
#include <string>

std::span<const NativeEntry> StandardNativeTable();
std::span<const NativeEntry> AlternativeNativeTable();

// Called at the start of every link: with debugLMNative set the alternative table is in
// use from now on; otherwise the table in use does not change.
void SelectNativeTable();
std::span<const NativeEntry> NativeTableInUse();

// Position of (class, method) in the table in use. Throws LNK-4 with both names.
int NativeMethodNumber(const std::string& className, const std::string& methodName);
