// locale_time
