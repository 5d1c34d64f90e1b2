// Class paths and main classes on the command line: folders separated by ";", and the
// main class as a class name or as the path of its class file.
#pragma once

#include "InstallDir.h"   // WithClassLibrary

#include <string>

// "com.acme.Main", "com/acme/Main.class" and "Main.java" all name the class com/acme/Main.
std::string InternalClassName(std::string name);

// Turns what the user gave as the main class into an internal class name. A path
// ("./Hello", "/p/out/Hello.class", or any "X.class" or "X.java" whose class file
// exists) is read for the name the class declares; the folder that holds it as that
// class then goes in front of the class path. Anything else is a class name, as
// InternalClassName reads it. A path that names no readable class file, or a class
// file that does not sit where its class name puts it, is a usage mistake: it is told
// on stderr as "brelk <command>: ..." and the result is false.
bool ResolveMainClass(std::string& mainClass, std::string& classPath, const char* command);
