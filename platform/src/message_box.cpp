// message_box
