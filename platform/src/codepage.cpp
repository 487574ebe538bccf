// codepage
