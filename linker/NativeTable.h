// The native method tables: the methods the VOK machine implements itself, numbered
// by their position in the table in use.
//
// Two tables exist: the standard one (brelk/core, kept in protocol/NativeMethods.h,
// which the simulated module's dispatch reads too) and the alternative one
// (tindle/core), which a link uses when its options ask for it (debugLMNative). Rows
// named "page" with an empty method name take a number and match no method.
// Descriptors are never compared. No state: safe from any thread.
#pragma once

#include "NativeMethods.h"

#include <span>
#include <string>

std::span<const NativeEntry> StandardNativeTable();
std::span<const NativeEntry> AlternativeNativeTable();

// The alternative table, or the standard one.
std::span<const NativeEntry> NativeTable(bool alternative);

// Position of (class, method) in the table. Throws LNK-4 with both names.
int NativeMethodNumber(const std::string& className, const std::string& methodName,
                       std::span<const NativeEntry> table = StandardNativeTable());
