// common frame
