// Class paths on the command line: folders separated by ";".
#pragma once

#include <string>

// The class path with the data folder's class library added when no entry holds
// java/lang/Object.
std::string WithClassLibrary(const std::string& classPath);

// "com.acme.Main", "com/acme/Main.class" and "Main.java" all name the class com/acme/Main.
std::string InternalClassName(std::string name);
