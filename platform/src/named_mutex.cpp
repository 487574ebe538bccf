// named_mutex
