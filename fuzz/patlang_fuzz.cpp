// Weave expressions: any text, under both alphabets a weave evaluates with,
// gives a sequence of at most 1,020 characters or none, and stays inside the
// evaluator's pools.
#include <string>

#include "app/materials/PatLang.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bwfuzz::Input input(data, size);
  const std::string text = input.Text(4096);
  for (const char* alphabet : {kWeaveCodeAlphabet, ".KWROYLGCBPM"}) {
    patlang_reset();
    patlang_set_alphabet(alphabet);
    PatLangOutcome out = patlang_evaluate_outcome(text.c_str());
    if (!out.sequence) continue;
    bwfuzz::Check(out.sequence->size() <= size_t(kPatLangMaxLength), "sequence past the cap");
    patlang_to_codes(*out.sequence);
  }
  return 0;
}
