#pragma once

#include "document/document.h"

#include <random>
#include <string>

// Every way a Document breaks the rules that the reader guarantees; empty when it obeys them all.
std::string ruleViolation(const Document& doc);

// A random document that the native reader takes over unchanged; every kind of record appears often.
Document randomDocument(std::mt19937& rng);
