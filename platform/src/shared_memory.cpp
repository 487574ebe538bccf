// shared_memory
