// ksd_tconv: the conversion worker the indexer starts. No arguments.
#include "tconv.h"

int main() { return TConvMain(); }
